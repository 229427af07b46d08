#!/usr/bin/env python3
"""Checks that includes only point down the layers.

    app -> tools -> game -> platform      app -> backend/bridge -> backend/sdl, platform

The engine (src/platform) knows neither the game nor a backend, the game knows neither a
backend nor the programs, and the window backend (src/backend/sdl) knows no engine header.
The build's include roots already refuse most such includes; this check also reads relative
includes ("../../game/x.h") and the third-party headers each layer may not use.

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


def check(root):
    problems = []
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
                        if os.path.exists(local):
                            target = layer_of_path(os.path.relpath(local, root).replace(os.sep, "/"))
                        else:
                            target = layer_of_include(name)
                        if target is None:
                            problems.append(f"{rel}:{lineno}: \"{name}\" is no header of a layer")
                            continue
                        if target not in ALLOWED[layer]:
                            problems.append(
                                f"{rel}:{lineno}: {layer} may not include {target} (\"{name}\")")
                    else:
                        for pattern in FORBIDDEN_SYSTEM.get(layer, []):
                            if pattern.match(name):
                                problems.append(f"{rel}:{lineno}: {layer} may not include <{name}>")
    return problems


def self_test():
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
    ]
    failures = 0
    for path, text, bad in cases:
        with tempfile.TemporaryDirectory() as root:
            for header in ("src/game/flow/x.h", "src/platform/core/engine.h",
                           "src/backend/sdl/window.h", "src/app/sim.h"):
                os.makedirs(os.path.dirname(os.path.join(root, header)), exist_ok=True)
                open(os.path.join(root, header), "w").close()
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as fh:
                fh.write(text)
            found = bool(check(root))
            if found != bad:
                failures += 1
                print(f"self-test: {path} with {text.strip()!r}: expected "
                      f"{'a refusal' if bad else 'no refusal'}")
    return 1 if failures else 0


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--self-test":
        return self_test()
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    problems = check(root)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
