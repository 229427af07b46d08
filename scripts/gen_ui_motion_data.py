#!/usr/bin/env python3
"""The interface's motion in the game scene, laid over the scene's hand-written base by
gen_game_scene_data.py (overlay_scene), after the meta game's objects: the level number label
of the top bar; the main menu's title and tagline swaying against each other and the
hold-and-drag hint's arrows patrolling; the upgrade arrows bobbing on the upgrades row that
gen_meta_ui_data.py lays out; the end panels' dimmers fading in, their headers and buttons
popping in, their lines shown one after another, the level-fail panel's level number, and the
level-complete panel's flashing banner and coin total counting up with a filling ring.
"""
import sys

sys.dont_write_bytecode = True
import datafiles  # noqa: E402
from data_builders import image, obj, stretch, text  # noqa: E402
from data_builders import rect as rt  # noqa: E402

# ---- curves (time, value, in tangent, out tangent) -------------------------------------------
POP = {"keys": [[0, 0, 0, 3.2], [0.65, 1.12, 0, 0], [1, 1, 0, 0]]}  # overshoots, then settles
LINEAR = {"keys": [[0, 0, 1, 1], [1, 1, 1, 1]]}
FLASH = {"keys": [[0, 0, 0, 2], [1, 1, 0, 0]]}


def out_and_back(reach):
    """Out by `reach` times a fixed step (Patrol, UpgradingArrow) and back: loops restart seamlessly."""
    return {"keys": [[0, 0, 0, 0], [0.5, reach, 0, 0], [1, 0, 0, 0]]}


# ---- components ------------------------------------------------------------------------------
def anim(kind, time, play=True, curve=POP, loop=False, **refs):
    c = {"type": "AnimationHandler", "animationType": kind, "time": time, "PlayOnAwake": play,
         "curve": curve}
    if loop:
        c["Loop"] = True
    c.update(refs)
    return c


def pop(time=0.35):
    return anim("Enter", time)


def shown_in_turn(entries):
    return {"type": "EnableWithDelay",
            "ObjectsToShow": [{"obj": path, "time": t} for path, t in entries]}


# ---- the scene's parts -----------------------------------------------------------------------
find = datafiles.find


def add(o, *components):
    o["components"].extend(components)


def fade_in(panel, path):
    dim = find(panel, "Dim")
    add(dim, {"type": "CanvasGroup", "alpha": 0},
        anim("Fade", 0.3, curve=LINEAR, canvasGroup=path + "/Dim:CanvasGroup"))


def top_bar(canvas):
    label = find(find(canvas, "TopBar"), "LevelText")
    add(label, {"type": "LevelId_Text", "offset": -1, "PreString": "LEVEL ",
                "txt": "Canvas/TopBar/LevelIndicator/LevelText:Text"})


def main_menu(canvas):
    menu = find(canvas, "MainMenu")
    add(menu, {"type": "WaveMotion", "Items": ["Canvas/MainMenu/Title", "Canvas/MainMenu/Tagline"],
               "XLeftLimit": -28, "XRIghtLimit": 28})
    hint = find(menu, "HoldAndDrag")
    # The patrol's step is 2 canvas units: the curve carries the arrows 24 units out and back.
    add(find(hint, "ArrowLeft"), anim("Patrol", 0.9, curve=out_and_back(-12)))
    add(find(hint, "ArrowRight"), anim("Patrol", 0.9, curve=out_and_back(12)))


UPGRADE_XS = (-350, 0, 350)  # the upgrades row's entries, as gen_meta_ui_data.py lays them out
UPGRADE_LEVEL_Y = -790  # their "Lvl." line: the row's centre is 810 below the canvas centre


def upgrade_arrows(canvas):
    """An arrow beside each upgrade's level, bobbing. The bob starts from the arrow's world Y,
    so the arrows sit in a full-canvas holder whose space is the canvas's own."""
    menu = find(canvas, "MainMenu")
    base = "Canvas/MainMenu/UpgradeArrows"
    arrows = [obj("Arrow_%d" % i, [
        rt((40, 40), (x + 128, UPGRADE_LEVEL_Y)), image("#2ED573", "ui/arrow_up"),
        anim("UpgradingArrow", 0.8, curve=out_and_back(2.5), loop=True,
             rect="%s/Arrow_%d:RectTransform" % (base, i))]) for i, x in enumerate(UPGRADE_XS)]
    menu["children"].append(obj("UpgradeArrows", [stretch()], arrows))


def level_fail_panel(canvas):
    path = "Canvas/LevelFailPanel"
    panel = find(canvas, "LevelFailPanel")
    fade_in(panel, path)
    number = obj("LevelNumber", [
        rt((800, 90), (0, 560)), text("", 64, "#FFFFFFCC"),
        {"type": "LevelId_Text", "offset": -1, "PreString": "LEVEL ",
         "txt": path + "/LevelNumber:Text"},
        pop(0.35)])
    kids = panel["children"]
    at = next(i for i, c in enumerate(kids) if c["name"] == "Header")
    panel["children"] = kids[:at] + [number] + kids[at:]
    add(find(panel, "Header"), pop(0.4))
    add(find(panel, "SubText"), pop(0.35))
    # The buttons are ready to press within 0.25 s of the panel showing.
    for name in ("RetryButtonShadow", "RetryButton", "SkipButtonShadow", "SkipButton"):
        add(find(panel, name), pop(0.25))
    add(panel, shown_in_turn([(path + "/LevelNumber", 0.0), (path + "/Header", 0.1),
                              (path + "/SubText", 0.2)]))


def total_row(path):
    base = path + "/Total"
    return obj("Total", [rt((460, 70), (0, 500)), pop(0.3)], [
        obj("Label", [rt((200, 80), (-120, 0)), text("TOTAL", 48, "#FFFFFFCC", "MiddleRight")]),
        obj("Ring", [rt((84, 84), (30, 0)),
                     image("#FFE27A99", "ui/circle", imageType="Filled", fillMethod="Radial360",
                           fillOrigin=2, fillAmount=0),
                     anim("Fill", 0.5, image=base + "/Ring:Image")]),
        obj("Coin", [rt((60, 60), (30, 0)), image("#FFC83D", "ui/coin")]),
        obj("Value", [rt((180, 80), (160, 0)), text("0", 56, "#FFE27A", "MiddleLeft"),
                      {"type": "UIUpdate", "Text": base + "/Value:Text", "Delay": 0,
                       "Speed": 1, "threshold": 50}]),
    ])


def level_complete_panel(canvas):
    path = "Canvas/LevelCompletePanel"
    panel = find(canvas, "LevelCompletePanel")
    fade_in(panel, path)
    banner = obj("Banner", [rt((1020, 160), (0, 620)), image("#6C3FD100", "ui/rounded"),
                            anim("fadenOut", 0.25, curve=FLASH, _img=path + "/Banner:Image")])
    kids = panel["children"]
    at = next(i for i, c in enumerate(kids) if c["name"] == "Header")
    panel["children"] = kids[:at] + [banner] + kids[at:at + 1] + [total_row(path)] + kids[at + 1:]
    add(find(panel, "Header"), pop(0.45))
    add(panel, shown_in_turn([(path + "/Header", 0.0), (path + "/Total", 0.35)]))


def overlay_scene(scene):
    """Adds the interface's motion to the game scene (a parsed scenes/game.json)."""
    canvas = next(o for o in scene["objects"] if o["name"] == "Canvas")
    top_bar(canvas)
    main_menu(canvas)
    upgrade_arrows(canvas)
    level_fail_panel(canvas)
    level_complete_panel(canvas)


if __name__ == "__main__":
    sys.exit("gen_ui_motion_data.py writes no file of its own: gen_game_scene_data.py (run by "
             "gen_data.py) lays its motion over the game scene")
