#!/usr/bin/env python3
"""Writes the game scene, data/scenes/game.json: its hand-written base design/scenes/game.json
(the camera, the managers with the level list, the track holder, the interface's panels) with
the generated parts laid over it, in this order:

  1. gen_meta_ui_data.overlay_scene: the meta game's objects (shop, upgrades row, settings,
     next-unlock widget, the tutorial's focus panel);
  2. gen_ui_motion_data.overlay_scene: the interface's motion, some of it on objects of 1.

Edit the base for anything hand-made in the scene (the level list among it), the generators
for their parts, then run scripts/gen_data.py; data/scenes/game.json is never edited by hand.

    python3 scripts/gen_game_scene_data.py [--out DIR]
"""
import json
import os
import sys

sys.dont_write_bytecode = True  # keep scripts/ free of caches
import datafiles  # noqa: E402
import gen_meta_ui_data  # noqa: E402
import gen_ui_motion_data  # noqa: E402

BASE = os.path.join(datafiles.REPO, "design", "scenes", "game.json")
OVERLAYS = [gen_meta_ui_data.overlay_scene, gen_ui_motion_data.overlay_scene]


def game_scene():
    with open(BASE) as f:
        scene = json.load(f)
    for overlay in OVERLAYS:
        overlay(scene)
    return scene


def main(argv=None):
    out = datafiles.parse_args(argv, __doc__).out
    datafiles.write_json(out, "scenes/game.json", game_scene())


if __name__ == "__main__":
    main()
