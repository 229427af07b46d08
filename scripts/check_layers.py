#!/usr/bin/env python3
"""Checks that includes only point down the layers, and down the floors inside them.

    app -> tools -> game -> platform      app -> backend/bridge -> backend/sdl, platform

The engine (src/platform) knows neither the game nor a backend, the game knows neither a
backend nor the programs, and the window backend (src/backend/sdl) knows no engine header.
The build's include roots already refuse most such includes; this check also reads relative
includes ("../../game/x.h") and the third-party headers each layer may not use.

Inside the engine and the game, folders stand in an order (bottom first); a file includes its
own folder and the floors below it only. Folders on one floor stand beside each other and
include neither the other.

    engine (src/platform/)
      base                 math, weak refs, log, trace, random, paths, curves and gradients
      services             store, device, vibration, adverts, analytics
      core                 engine context, scene model, field registry, data loader, timing
      physics  audio       the modules under the interface and the render model
      render               render model, cameras (draws the poses others set)
      ui                   interface model, pointer input
      motion               tweens (of transforms, bodies and interface elements), animation
      (root)               platform_types: registers every module's component types

    game (src/game/)
      (root)               the run module (game_run), the game's layers, type registration
      state                ground floor of the flow: run state, saves (game data), wallet
                           (cash), control flags, the performance profile
      device               sound, vibration, performance tuning, environments
      player  runner       the runner
      track  camera        track building, food and gates; the camera follower
      obstacles  finale  wrestling
      ui                   panels, HUD, shop, upgrades
      flow                 top floor: the game manager, levels, level buttons

Includes that still point up inside the game are listed in GAME_DEBTS by folder pair: the
rooms below still reach the game manager (flow) and the HUD (ui) for what the level does next.
No other pair may point up; a listed pair that no longer does is noted in the output (take it
out, so the list only shrinks).

    check_layers.py [SOURCE_DIR]     exit 1 with one line per offending include
    check_layers.py --self-test      proves the check fails on a tree that breaks a layer
"""
import os
import re
import sys
import tempfile

# Layer of a file by its folder under src/, most specific first.
LAYERS = [
    ("src/backend/sdl/", "backend/sdl"),
    ("src/backend/bridge/", "backend/bridge"),
    ("src/platform/", "platform"),
    ("src/game/", "game"),
    ("src/tools/", "tools"),
    ("src/app/", "app"),
]
# What each layer may include of ours.
ALLOWED = {
    "platform": {"platform"},
    "backend/sdl": {"backend/sdl"},
    "backend/bridge": {"backend/bridge", "backend/sdl", "platform"},
    "game": {"game", "platform"},
    "tools": {"tools", "game", "platform"},
    "app": {"app", "tools", "game", "platform", "backend/bridge", "backend/sdl"},
}
# Floors inside a layer, bottom first; folders on one floor stand beside each other. "" is
# the layer's own root folder (files directly in src/platform/ or src/game/).
INNER_ORDER = {
    "platform": [["base"], ["services"], ["core"], ["physics", "audio"], ["render"], ["ui"],
                 ["motion"], [""]],
    "game": [[""], ["state"], ["device"], ["player", "runner"], ["track", "camera"],
             ["obstacles", "finale", "wrestling"], ["ui"], ["flow"]],
}
# Upward includes inside the game that are still allowed, by (from, to) folder: what is left
# of the rooms' calls into the level's orchestration. Nothing may be added here. The runner's
# folder counts under its old name, player.
GAME_DEBTS = {
    ("player", "flow"), ("player", "ui"), ("player", "camera"),
    ("camera", "flow"),
    ("obstacles", "flow"), ("obstacles", "ui"),
    ("finale", "flow"), ("finale", "ui"),
    ("wrestling", "flow"), ("wrestling", "ui"),
    ("ui", "flow"),
}
# Third-party headers a layer may not see: only the backend draws, only the engine simulates
# and stores.
WINDOW_HEADERS = re.compile(r"^(SDL|epoxy/|GL/|GLES|EGL/|stb_)")
ENGINE_HEADERS = re.compile(r"^(btBullet|Bullet|LinearMath/|BulletCollision/|BulletDynamics/|sqlite3\.h)")
FORBIDDEN_SYSTEM = {
    "platform": [WINDOW_HEADERS],
    "game": [WINDOW_HEADERS, ENGINE_HEADERS],
    "backend/sdl": [ENGINE_HEADERS],
}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def layer_of_path(rel):
    for prefix, layer in LAYERS:
        if rel.startswith(prefix):
            return layer
    return None


def layer_of_include(name):
    for prefix, layer in LAYERS:
        if name.startswith(prefix[len("src/"):]):
            return layer
    return None


def inner_folder(rest):
    """The folder inside a layer of a path below the layer's root ("core/x.h" -> "core")."""
    return rest.split("/", 1)[0] if "/" in rest else ""


def inner_of_path(rel, layer):
    return inner_folder(rel[len("src/" + layer + "/"):])


def inner_of_include(name, layer):
    return inner_folder(name[len(layer + "/"):])


def floor_of(layer, folder):
    for rank, floor in enumerate(INNER_ORDER[layer]):
        if folder in floor:
            return rank
    return None


def same_name(folder):
    """The runner's folder under its old and new name counts as one for the debts."""
    return "player" if folder == "runner" else folder


def inner_problem(layer, source, target, used_debts):
    """Why an include from folder `source` to `target` of one layer breaks its order, or None."""
    if layer not in INNER_ORDER or source == target:
        return None
    here, there = floor_of(layer, source), floor_of(layer, target)
    shown = lambda f: f or "(root)"
    if here is None:
        return f"{layer} folder {shown(source)} has no place in the order"
    if there is None:
        return f"{layer} folder {shown(target)} has no place in the order"
    if there < here:
        return None
    if layer == "game" and (same_name(source), same_name(target)) in GAME_DEBTS:
        used_debts.add((same_name(source), same_name(target)))
        return None
    where = "beside" if there == here else "above"
    return f"{layer}/{shown(source)} may not include {layer}/{shown(target)}, which stands {where} it"


def check(root, notes=None):
    problems = []
    used_debts = set()
    src = os.path.join(root, "src")
    for folder, _, files in os.walk(src):
        for f in sorted(files):
            if not f.endswith((".h", ".cpp")):
                continue
            path = os.path.join(folder, f)
            rel = os.path.relpath(path, root).replace(os.sep, "/")
            layer = layer_of_path(rel)
            if layer is None:
                continue
            with open(path, encoding="utf-8") as fh:
                for lineno, line in enumerate(fh, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    kind, name = m.groups()
                    target = None
                    if kind == '"':
                        local = os.path.normpath(os.path.join(folder, name))
                        target_inner = None
                        if os.path.exists(local):
                            local_rel = os.path.relpath(local, root).replace(os.sep, "/")
                            target = layer_of_path(local_rel)
                            if target == layer:
                                target_inner = inner_of_path(local_rel, layer)
                        else:
                            target = layer_of_include(name)
                            if target == layer:
                                target_inner = inner_of_include(name, layer)
                        if target is None:
                            problems.append(f"{rel}:{lineno}: \"{name}\" is no header of a layer")
                            continue
                        if target not in ALLOWED[layer]:
                            problems.append(
                                f"{rel}:{lineno}: {layer} may not include {target} (\"{name}\")")
                        elif target_inner is not None:
                            why = inner_problem(layer, inner_of_path(rel, layer), target_inner,
                                                used_debts)
                            if why:
                                problems.append(f"{rel}:{lineno}: {why} (\"{name}\")")
                    else:
                        for pattern in FORBIDDEN_SYSTEM.get(layer, []):
                            if pattern.match(name):
                                problems.append(f"{rel}:{lineno}: {layer} may not include <{name}>")
    if notes is not None:
        for debt in sorted(GAME_DEBTS - used_debts):
            notes.append(f"note: game/{debt[0]} no longer includes game/{debt[1]}: "
                         "take the pair out of GAME_DEBTS")
    return problems


def self_test():
    # (file, its text, whether the check must refuse it)
    cases = [
        ("src/platform/core/a.h", '#include "game/flow/x.h"\n', True),
        ("src/platform/core/a.h", '#include "../../game/flow/x.h"\n', True),
        ("src/platform/core/a.h", '#include <SDL.h>\n', True),
        ("src/game/flow/a.cpp", '#include "backend/sdl/window.h"\n', True),
        ("src/game/flow/a.cpp", '#include "app/sim.h"\n', True),
        ("src/game/flow/a.cpp", '#include <btBulletDynamicsCommon.h>\n', True),
        ("src/backend/sdl/a.cpp", '#include "platform/core/engine.h"\n', True),
        ("src/game/flow/a.cpp", '#include "platform/core/engine.h"\n', False),
        ("src/app/a.cpp", '#include "backend/sdl/window.h"\n', False),
        ("src/tools/a.cpp", '#include "app/sim.h"\n', True),
        # The engine's inner order: core knows no module, modules only those below them.
        ("src/platform/core/a.cpp", '#include "platform/ui/ui.h"\n', True),
        ("src/platform/core/a.cpp", '#include "../ui/ui.h"\n', True),
        ("src/platform/render/a.cpp", '#include "platform/motion/tween.h"\n', True),
        ("src/platform/render/a.cpp", '#include "platform/ui/ui.h"\n', True),
        ("src/platform/physics/a.cpp", '#include "platform/audio/audio.h"\n', True),
        ("src/platform/base/a.cpp", '#include "platform/core/engine.h"\n', True),
        ("src/platform/core/a.cpp", '#include "platform/platform_types.h"\n', True),
        ("src/platform/ui/a.cpp", '#include "platform/render/render.h"\n', False),
        ("src/platform/motion/a.cpp", '#include "platform/ui/ui.h"\n', False),
        ("src/platform/platform_types.cpp", '#include "platform/motion/tween.h"\n', False),
        ("src/platform/extra/a.cpp", '#include "platform/core/engine.h"\n', True),
        # The game's: the ground floor never includes the top floor, rooms only downward.
        ("src/game/state/a.cpp", '#include "game/flow/game_manager.h"\n', True),
        ("src/game/state/a.cpp", '#include "../flow/game_manager.h"\n', True),
        ("src/game/device/a.cpp", '#include "game/flow/game_manager.h"\n', True),
        ("src/game/device/a.cpp", '#include "game/ui/ui_manager.h"\n', True),
        ("src/game/obstacles/a.cpp", '#include "game/finale/finish_run.h"\n', True),
        ("src/game/camera/a.cpp", '#include "game/obstacles/walls.h"\n', True),
        ("src/game/game_run.cpp", '#include "game/state/game_data.h"\n', True),
        ("src/game/flow/a.cpp", '#include "game/state/game_data.h"\n', False),
        ("src/game/obstacles/a.cpp", '#include "game/device/sound_manager.h"\n', False),
        ("src/game/ui/a.cpp", '#include "game/flow/game_manager.h"\n', False),  # a debt
        ("src/game/newroom/a.cpp", '#include "game/state/game_data.h"\n', True),
    ]
    failures = 0
    for path, text, bad in cases:
        with tempfile.TemporaryDirectory() as root:
            headers = ["src/game/flow/x.h", "src/platform/core/engine.h",
                       "src/backend/sdl/window.h", "src/app/sim.h"]
            m = INCLUDE.match(text)
            if m and m.group(1) == '"' and not m.group(2).startswith("."):
                headers.append("src/" + m.group(2))
            elif m and m.group(1) == '"':
                headers.append(os.path.normpath(os.path.join(os.path.dirname(path), m.group(2))))
            for header in headers:
                os.makedirs(os.path.dirname(os.path.join(root, header)), exist_ok=True)
                open(os.path.join(root, header), "a").close()
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as fh:
                fh.write(text)
            problems = check(root)
            if bool(problems) != bad:
                failures += 1
                print(f"self-test: {path} with {text.strip()!r}: expected "
                      f"{'a refusal' if bad else 'no refusal'}, got {problems or 'none'}")
            elif bad:
                print(f"refused as it should: {problems[0]}")
    return 1 if failures else 0


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--self-test":
        return self_test()
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    notes = []
    problems = check(root, notes)
    for p in problems + notes:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
