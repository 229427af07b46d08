#!/usr/bin/env python3
"""The main menu's meta game: the runner's skin materials (materials/skin_N.json) and the
shop's preview stage (prefabs/ui/skin_preview_stage.json), written into --out DIR like every
generator; and its objects in the game scene, laid over the scene's hand-written base by
gen_game_scene_data.py (overlay_scene): the shop button, panel and cards, the upgrades row and
its effects, the settings button and panel, the next-unlock widget on the level-complete
panel, and the tutorial's focus panel with the interface manager's reference to it.

    python3 scripts/gen_meta_ui_data.py [--out DIR]
"""
import sys

sys.dont_write_bytecode = True
import datafiles  # noqa: E402
from data_builders import image, obj, stretch, text  # noqa: E402
from data_builders import rect as rt  # noqa: E402

# name, price, shirt, shorts, shoes, skin, hair, hat style, hat colour
# Hat styles: 0 none, 1 cap, 2 top hat, 3 party hat, 4 crown, 5 afro, 6 headband.
SKINS = [
    ("CLASSIC", 0, "#F08A3C", "#383F73", "#FAFAFA", "#FFCCA3", "#5C3821", 0, "#000000"),
    ("BALLER", 250, "#3C8CF0", "#F5F6FA", "#FF4757", "#E8B48A", "#2D1B10", 1, "#1E3799"),
    ("GENT", 500, "#2F3542", "#2F3542", "#1B1B1B", "#FFD9B8", "#B0B0B0", 2, "#1E1E24"),
    ("PARTY", 1000, "#9B5CE0", "#F7D794", "#FFFFFF", "#FFCCA3", "#E84393", 3, "#FF6B9D"),
    ("KING", 1500, "#E04848", "#F0D23C", "#8E44AD", "#F1C27D", "#5C3821", 4, "#FFD32A"),
    ("DISCO", 2000, "#F0D23C", "#6F1E51", "#F5F6FA", "#8D5524", "#1E120C", 5, "#1E120C"),
]

UPGRADES = [  # name, title, top level (the winnability check plays every level at the tops)
    ("StartFat", "FAT START", 4),
    ("Speed", "SPEED", 5),
    ("Income", "INCOME", 6),
]

MENU_ITEMS = ["Title", "Tagline", "ShopButton", "SettingsButton"]

# Every button takes presses over at least HIT x HIT canvas units, whatever its picture: 48 dp
# of a phone at the smallest interface scale of a phone's shape (9:16 with the banner's strip).
HIT = 150
# Seconds a button ignores presses after it is shown where another was (see Button.guardSeconds).
GUARD = 0.5



def button(target, method, guard=0):
    b = {"type": "Button", "onClick": [{"target": target, "method": method}]}
    if guard:
        b["guardSeconds"] = guard
    return b


def hit(size):
    """A transparent area round a button's picture that takes its presses: the first child, so
    the picture's own icon and caption draw over it."""
    return obj("Hit", [rt((max(size[0], HIT), max(size[1], HIT)), (0, 0)),
                       image("#00000000", raycast=True)])


def anim(kind, time, curve, play=True, **refs):
    c = {"type": "AnimationHandler", "animationType": kind, "time": time, "PlayOnAwake": play,
         "curve": curve}
    c.update(refs)
    return c


POP = {"keys": [[0, 0, 0, 3.2], [0.65, 1.12, 0, 0], [1, 1, 0, 0]]}  # overshoots, then settles
SHRINK = {"keys": [[0, 0, 0, 0], [1, 1, 2, 0]]}  # slow, then fast


def panel_motion(close_calls):
    """A panel's window pops in whenever the panel shows and shrinks away when closed: the
    close button plays the shrink (the first handler of the window, by its CloseOnly), and the
    panel closes for real when it ends."""
    return [anim("Close", 0.2, SHRINK, play=False, callBack=close_calls), anim("Enter", 0.3, POP)]


def material(i):
    name, _, shirt, shorts, shoes, skin, hair, hat, hat_color = SKINS[i]
    props = {"_SkinColor": skin, "_ShortsColor": shorts, "_ShoesColor": shoes,
             "_HairColor": hair, "_Hat": hat}
    if hat:
        props["_HatColor"] = hat_color
    return {"comment": "Runner skin %d: %s" % (i, name), "color": shirt, "properties": props}


# ---- main menu -------------------------------------------------------------------------------
def shop_button():
    return obj("ShopButton", [
        rt((190, 190), (160, 250), anchor=(0, 0.5)),
        image("#FF6B9D", "ui/rounded", raycast=True),
        # The shop shows its preview stage where the title stood: the menu's own items step
        # aside while it is open.
        {"type": "Button", "onClick": [{"target": "Managers/ShopManager:ShopManager", "method": "OpenShop"}]
         + [{"target": "Canvas/MainMenu/" + n, "method": "SetActive", "value": False} for n in MENU_ITEMS]},
    ], [
        obj("Icon", [rt((96, 110), (0, 24)), image("#FFFFFF", "ui/person")]),
        obj("Label", [rt((190, 56), (0, -60)), text("SKINS", 40)]),
    ])


def settings_button():
    return obj("SettingsButton", [
        rt((116, 116), (96, -130), anchor=(0, 1)),
        image("#00000066", "ui/rounded", raycast=True),
        button("Canvas/SettingsPanel:SettingsPanel", "showSettings"),
    ], [hit((116, 116)), obj("Gear", [rt((78, 78), (0, 0)), image("#FFFFFF", "ui/gear")])])


def upgrades_row():
    entries, things = [], []
    row = "Canvas/MainMenu/UpgradesRow"
    for i, (name, title, top) in enumerate(UPGRADES):
        base = "%s/%s" % (row, name)

        def buy(label, color, icon, caption):
            # The coin and the advert buttons take each other's place: each ignores a second
            # tap that lands on it as it appears.
            return obj(label, [
                rt((270, 70), (0, -48)),
                image(color, "ui/rounded", raycast=True),
                {"type": "UpgradeBuyButton", "Row": row + ":Upgrading", "Index": i},
                button("%s/%s:UpgradeBuyButton" % (base, label), "Buy", GUARD),
            ], [
                hit((270, 70)),
                obj("Icon", [rt((50, 50), (-88, 0)), image("#FFFFFF", icon)]),
                obj("Caption", [rt((190, 64), (26, 0)), text(caption, 40)]),
            ])

        entries.append(obj(name, [
            rt((320, 200), (-350 + 350 * i, 0)),
            image("#FFFFFFE8", "ui/rounded"),
        ], [
            obj("Title", [rt((300, 50), (0, 68)), text(title, 36, "#3D2C8D")]),
            obj("Level", [rt((300, 56), (0, 20)), text("Lvl.1", 46, "#2F3542")]),
            buy("CoinsBtn", "#2ED573", "ui/coin", "1000"),
            buy("VideoBtn", "#FFA502", "ui/video", "FREE"),
        ]))
        things.append({
            "Name": name,
            "lvl": base + "/Level:Text",
            "Coins": base + "/CoinsBtn/Caption:Text",
            "VideoBtn": base + "/VideoBtn",
            "coinsBtn": base + "/CoinsBtn",
            "btn": base,
            "MaxLvl": top,
            "onUpgrade": [{"target": "Managers/UpgradeEffects:UpgradeEffects", "method": "Apply"}],
        })
    return obj("UpgradesRow", [
        rt((1060, 210), (0, 150), anchor=(0.5, 0)),
        {"type": "Upgrading", "UpgradeButtons": things},
    ], entries)


def main_menu_bg():
    return obj("MainMenuBG", [rt((1400, 1400), (0, 380)), image("#FFFFFF30", "ui/circle")])


# ---- shop panel ------------------------------------------------------------------------------
def card(i):
    name, price = SKINS[i][0], SKINS[i][1]
    shirt = SKINS[i][2]
    path = "Canvas/ShopPanel/Sheet/Card_%d" % i
    icon = lambda alpha="FF": obj("Icon", [rt((120, 150), (0, 30)), image(shirt + alpha, "ui/person")])
    locked = obj("Locked", [stretch(), image("#A4B0BE", "ui/rounded")], [
        icon("88"),
        obj("Lock", [rt((56, 56), (108, 128)), image("#2F3542", "ui/lock")]),
        # Side by side, each with a hit area of a full finger that stays inside its half.
        obj("BuyBtn", [
            rt((150, 80), (-79, -112)),
            image("#2ED573", "ui/rounded", raycast=True),
            button(path + ":ShopItem", "BuyWithCash"),
        ], [
            obj("Hit", [rt((156, HIT), (0, 0)), image("#00000000", raycast=True)]),
            obj("Coin", [rt((36, 36), (-50, 0)), image("#FFC83D", "ui/coin")]),
            obj("Price", [rt((100, 60), (18, 0)), text(str(price), 36)]),
        ]),
        obj("AdBtn", [
            rt((150, 80), (79, -112)),
            image("#FFA502", "ui/rounded", raycast=True),
            button(path + ":ShopItem", "BuyWithAd"),
        ], [
            obj("Hit", [rt((156, HIT), (0, 0)), image("#00000000", raycast=True)]),
            obj("Video", [rt((36, 28), (-50, 0)), image("#FFFFFF", "ui/video")]),
            obj("Caption", [rt((100, 50), (18, 0)), text("FREE", 36)]),
        ]),
    ])
    return obj("Card_%d" % i, [
        rt((320, 350), (-350 + 350 * (i % 3), 830 - 380 * (i // 3)), anchor=(0.5, 0)),
        image("#FFFFFF", "ui/rounded", raycast=True),
        {"type": "Button"},
        {"type": "ShopItem", "ID": i, "btn": path + ":Button", "BuyBtn": path + "/Locked/BuyBtn:Button",
         "Amount": price, "Selected": path + "/Selected", "Unlocked": path + "/Unlocked",
         "Locked": path + "/Locked", "Icon": "ui/person", "Shop": "Managers/ShopManager:ShopManager"},
    ], [
        obj("Selected", [stretch(), image("#2ED573", "ui/rounded")], [
            icon(), obj("State", [rt((300, 56), (0, -118)), text("WEARING", 40)])]),
        obj("Unlocked", [stretch(), image("#FFFFFF", "ui/rounded")], [
            icon(), obj("State", [rt((300, 56), (0, -118)), text("TAP TO WEAR", 36, "#3D2C8D")])]),
        locked,
        obj("Name", [rt((300, 50), (0, 144)), text(name, 38, "#2F3542")]),
    ])


def shop_panel():
    close = ([{"target": "Managers/ShopManager:ShopManager", "method": "CloseShop"}]
             + [{"target": "Canvas/MainMenu/" + n, "method": "SetActive", "value": True}
                for n in MENU_ITEMS])
    return obj("ShopPanel", [stretch(), image("#00000000", raycast=True)], [
        obj("Sheet", [rt((1080, 1160), (0, 580), anchor=(0.5, 0)),
                      image("#2F3542F2", "ui/rounded", raycast=True), anim("Enter", 0.3, POP)],
            [obj("Header", [rt((1000, 90), (0, 1100), anchor=(0.5, 0)), text("SKIN SHOP", 70)])]
            + [card(i) for i in range(len(SKINS))]
            + [obj("CloseButton", [rt((420, 110), (0, 130), anchor=(0.5, 0)),
                                   image("#FF4757", "ui/rounded", raycast=True),
                                   {"type": "Button", "onClick": close}],
                   [hit((420, 110)), obj("Caption", [rt((420, 110), (0, 0)), text("CLOSE", 56)])])]),
    ], active=False)


def preview_stage():
    models = []
    for i, s in enumerate(SKINS):
        models.append({"name": "Skin_%d" % i, "active": i == 0, "components": [
            {"type": "Animator", "controller": "animations/runner"},
            {"type": "SkinnedMeshRenderer", "mesh": "character", "material": "skin_%d" % i},
        ]})
    return {
        "name": "SkinPreviewStage",
        "components": [],
        "children": [
            {"name": "Spinner", "rotation": [0, 160, 0], "components": [],
             "children": models},
            {"name": "Plinth", "position": [0, -0.06, 0], "scale": [1.5, 0.1, 1.5],
             "components": [{"type": "MeshRenderer", "mesh": "cylinder", "color": "#FFE27A"}]},
        ],
    }


# ---- settings panel --------------------------------------------------------------------------
def settings_panel():
    panel = "Canvas/SettingsPanel"

    def row(name, label, y, method):
        return obj(name + "Row", [rt((680, 120), (0, y))], [
            obj("Label", [rt((400, 90), (-130, 0)), {**text(label, 50, "#2F3542"), "alignment": "MiddleLeft"}]),
            obj("Toggle", [rt((190, 96), (220, 0)), image("#FFFFFF", "ui/toggle_on", raycast=True),
                           button(panel + ":SettingsPanel", method)], [hit((190, 96))]),
        ])

    return obj("SettingsPanel", [
        stretch(), image("#000000AA", raycast=True),
        {"type": "SettingsPanel",
         "_Vibration": {"btn": panel + "/Window/VibrationRow/Toggle:Image",
                        "OnState": "ui/toggle_on", "OffState": "ui/toggle_off"},
         "Music": {"btn": panel + "/Window/SoundRow/Toggle:Image",
                   "OnState": "ui/toggle_on", "OffState": "ui/toggle_off"}},
    ], [
        obj("Window", [rt((820, 860), (0, 40)), image("#FFFFFF", "ui/rounded", raycast=True)]
            + panel_motion([{"target": panel + ":SettingsPanel", "method": "close"}]), [
            obj("Title", [rt((700, 100), (0, 340)), text("SETTINGS", 72, "#3D2C8D")]),
            row("Vibration", "VIBRATION", 170, "VibBtn"),
            row("Sound", "SOUND", 20, "SoundBtn"),
            obj("PrivacyButton", [rt((560, 96), (0, -150)), image("#DFE4EA", "ui/rounded", raycast=True),
                                  button(panel + ":SettingsPanel", "PrivacyPolicyLink")],
                [hit((560, 96)), obj("Caption", [rt((560, 96), (0, 0)), text("PRIVACY POLICY", 44, "#3D2C8D")])]),
            obj("CloseButton", [rt((420, 110), (0, -320)), image("#FF4757", "ui/rounded", raycast=True),
                                button(panel + "/Window:AnimationHandler", "CloseOnly")],
                [hit((420, 110)), obj("Caption", [rt((420, 110), (0, 0)), text("CLOSE", 56)])]),
        ]),
    ], active=False)


# ---- next unlock -----------------------------------------------------------------------------
WIDGET_Y = -740  # below the reward panel's buttons
ITEM_KINDS = ["None", "Gun_1", "Gun_2", "Gun_3", "Gun_4", "Gun_5"]


def next_unlock():
    base = "Canvas/LevelCompletePanel/NextUnlock"
    items = [obj("Item_%d" % k, [rt((400, 60), (0, -120)), text("NEXT: " + SKINS[k][0] if k else "", 40, "#FFE27A")],
                 active=False) for k in range(len(SKINS))]
    data = [{"Bar_Type": ITEM_KINDS[k], "Icon": "ui/person", "BGIcon": "ui/person"}
            for k in range(1, len(ITEM_KINDS))]
    return obj("NextUnlock", [
        rt((400, 300), (0, WIDGET_Y), anchor=(0.5, 0.5)),
        {"type": "NextUnlock",
         "Data": data,
         "Behavior": {"keys": [[0, 0, 0, 0], [1, 1, 2, 0]]},
         "BG_Icon": base + "/BG:Image",
         "Main_Icon": base + "/Fill:Image",
         "PopUp": POPUP,
         "ClaimButton": POPUP + "/Window/ClaimButton",
         "NoThanksButton": POPUP + "/Window/NoThanksButton",
         "Percent": base + "/Percent:Text",
         "AllItems": [base + "/Items/Item_%d" % k for k in range(len(SKINS))]},
        {"type": "NextSkinUnlock", "Widget": base + ":NextUnlock", "LevelsPerSkin": 3,
         "SkinCount": len(SKINS), "SkinItems": ITEM_KINDS[:len(SKINS)]},
    ], [
        obj("BG", [rt((150, 180), (-90, 20)), image("#00000055", "ui/person")]),
        obj("Fill", [rt((150, 180), (-90, 20)), image("#FFE27A", "ui/person", imageType="Filled",
                                                       fillMethod="Vertical", fillOrigin=0, fillAmount=0)]),
        obj("Percent", [rt((200, 100), (90, 20)), text("0%", 70)]),
        obj("Items", [rt((400, 60), (0, 0))], items),
    ])


POPUP = "Canvas/UnlockPopUp"


def unlock_popup(widget):
    """The next-unlock pop-up: a child of the canvas itself, drawn last, so it lies over the
    complete panel and the top bar alike, with its window in the middle of the screen. It opens
    as the widget's fill completes, maybe just as the finger comes down for the reward panel's
    button: its buttons ignore presses for a moment after it opens."""
    return obj("UnlockPopUp", [rt((2400, 4400), (0, 0)), image("#000000CC", raycast=True)], [
        obj("Window", [rt((760, 700), (0, 0)), image("#FFFFFF", "ui/rounded", raycast=True)], [
            obj("Title", [rt((700, 100), (0, 250)), text("NEW SKIN!", 80, "#3D2C8D")]),
            obj("Icon", [rt((220, 260), (0, 50)), image("#FF6B9D", "ui/person")]),
            obj("ClaimButton", [rt((460, 120), (0, -150)), image("#2ED573", "ui/rounded", raycast=True),
                                button(widget + ":NextSkinUnlock", "Claim", 2 * GUARD)],
                [hit((460, 120)), obj("Caption", [rt((460, 120), (0, 0)), text("CLAIM", 60)])]),
            obj("NoThanksButton", [rt((360, 80), (0, -300)), image("#00000000", raycast=True),
                                   button(widget + ":NextSkinUnlock", "Decline", 2 * GUARD)],
                [hit((360, 80)), obj("Caption", [rt((360, 80), (0, 0)), text("NO THANKS", 40, "#747D8C")])]),
        ]),
    ], active=False)


# ---- tutorial focus --------------------------------------------------------------------------
FOCUS_HOLE = 380  # canvas units across the hole round the marked point


def focus_panel():
    # Darkens the screen but for a round hole: the dark sheet and the hole's rim are cut-out
    # images under the hole's mask, drawn everywhere except inside it. The panel lets every
    # touch through to the touch field below (nothing in it is a raycast target).
    base = "Canvas/FocusPanel"
    rim = FOCUS_HOLE + 24
    return obj("FocusPanel", [
        rt((FOCUS_HOLE, FOCUS_HOLE), (0, 0)),
        {"type": "CanvasGroup", "alpha": 0, "interactable": False, "blocksRaycasts": False},
        {"type": "FocusPanel", "CG": base + ":CanvasGroup", "Title": base + "/Title:Text"},
    ], [
        obj("Hole", [rt((FOCUS_HOLE, FOCUS_HOLE), (0, 0)), image("#FFFFFF", "ui/circle"),
                     {"type": "Mask", "showMaskGraphic": False}], [
            obj("Dark", [rt((8000, 8000), (0, 0)),
                         {"type": "CutOutImage", "color": "#000000B0", "raycastTarget": False}]),
            obj("Rim", [rt((rim, rim), (0, 0)),
                        {"type": "CutOutImage", "color": "#FFE27A", "sprite": "ui/circle",
                         "raycastTarget": False}]),
        ]),
        obj("Arrow", [rt((110, 110), (0, FOCUS_HOLE / 2 + 80)), image("#FFE27A", "ui/arrow_down")]),
        # Narrow enough to stay on the screen beside a point off the middle (a longer hint is
        # drawn smaller).
        obj("Title", [rt((760, 110), (0, FOCUS_HOLE / 2 + 200)), text("", 64)]),
    ], active=False)


def add_focus_panel(canvas):
    """The focus panel over the gameplay group (below the level panels); the interface
    manager in the scene's base names it (Focus_Panel)."""
    kids = canvas["children"]
    at = next(i for i, c in enumerate(kids) if c["name"] == "Gameplay") + 1
    canvas["children"] = kids[:at] + [focus_panel()] + kids[at:]


# ---- the game scene --------------------------------------------------------------------------
find = datafiles.find


def overlay_scene(scene):
    """Adds the meta game's objects to the game scene's base (a parsed scenes/game.json)."""
    objects = scene["objects"]
    camera = next(o for o in objects if o["name"] == "Main Camera")
    camera["children"] = camera.get("children", []) + [
        {"name": "SkinPreviewStage", "prefab": "prefabs/ui/skin_preview_stage",
         "position": [0, 1.15, 8.5], "rotation": [-20, 0, 0]}]

    managers = next(o for o in objects if o["name"] == "Managers")
    managers["children"] = managers["children"] + [
        obj("ShopManager", [{
            "type": "ShopManager",
            "ShopBtn": "Canvas/MainMenu/ShopButton",
            "Shop_Panel": "Canvas/ShopPanel",
            "MainMenuBG": "Canvas/MainMenu/MainMenuBG:Image",
            "CharactersHolder": "Main Camera/SkinPreviewStage",
            "Characters": ["Main Camera/SkinPreviewStage/Spinner/Skin_%d" % i for i in range(len(SKINS))],
            "Characters_Buttons": ["Canvas/ShopPanel/Sheet/Card_%d" % i for i in range(len(SKINS))],
        }]),
        obj("UpgradeEffects", [{"type": "UpgradeEffects",
                                "Row": "Canvas/MainMenu/UpgradesRow:Upgrading"}]),
    ]

    canvas = next(o for o in objects if o["name"] == "Canvas")
    menu = find(canvas, "MainMenu")
    menu["children"] = [main_menu_bg()] + menu["children"] + [
        shop_button(), settings_button(), upgrades_row()]
    hint = find(menu, "HoldAndDrag")
    for c in hint["components"]:
        if c["type"] == "RectTransform":
            c["anchoredPosition"] = [0, -470]  # clear of the upgrades row and its sweeping hand

    complete = find(canvas, "LevelCompletePanel")
    complete["children"] = complete["children"] + [next_unlock()]

    kids = canvas["children"]
    at = next(i for i, c in enumerate(kids) if c["name"] == "Toast")
    canvas["children"] = (kids[:at] + [shop_panel(), settings_panel()] + kids[at:]
                          + [unlock_popup("Canvas/LevelCompletePanel/NextUnlock")])
    add_focus_panel(canvas)


def main(argv=None):
    write = datafiles.json_writer(datafiles.parse_args(argv, __doc__).out)
    for i in range(len(SKINS)):
        write("materials/skin_%d.json" % i, material(i))
    write("prefabs/ui/skin_preview_stage.json", preview_stage())


if __name__ == "__main__":
    main()
