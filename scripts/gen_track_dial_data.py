#!/usr/bin/env python3
"""Writes the designer data of the multiplier track, the power bar's dial and the coin burst:

    data/prefabs/finale/multiplier_platform.json   one platform: slab, label, trigger volume
    data/prefabs/finale/multiplier_track.json      the track, built when the level starts
    data/prefabs/ui/power_bar_dial.json            needle and the seven zones "1x" .. "7x"
    data/prefabs/ui/coin.json                      one interface coin
    data/prefabs/ui/coin_burst.json                the burst of the level-complete panel

Run from anywhere: python3 scripts/gen_track_dial_data.py. The output is committed; edit the
tables below and run it again rather than editing the JSON by hand.
--out DIR writes the data into another folder (default data/); scripts/gen_data.py runs every
generator and checks the output against the committed files.

The finale prefabs use the track as one child entry pointing it at their start point:
    {"name": "MultiplierTrack", "prefab": "prefabs/finale/multiplier_track",
     "components": [{"type": "MultiplierManager", "_StartingMultiplier": "MultiplierStart"}]}
The game scene puts the dial under Ending_1_Bar and the burst under the reward panel.
"""
import math
import sys

sys.dont_write_bytecode = True  # keep scripts/ free of caches
import datafiles  # noqa: E402
from data_builders import image, rect, text  # noqa: E402


def r(v, nd=2):
    return [round(x, nd) for x in v]


# ---- multiplier track ----------------------------------------------------------------------
#
# Platform j sits 7.5 j past the track start (MultiplierManager's rule). Its slab and trigger
# cover the 7.5 units from half a unit past its origin on, so the character standing at the
# start (capsule radius 0.35) is inside none of them before it flies. The trigger reaches 24
# units up: a 200 fat flight rises 20.

SPACING = 7.5
FOOTPRINT_START = 0.5
WIDTH = 5.6
TRIGGER_HEIGHT = 25.0
# 31 platforms, 233 units: the longest flight (fat 200) is 200 units, its bounce 20 more, and
# the ragdoll comes to rest about 222 units past the start, over the last platforms but two.
MAX_PUNCH_STRENGTH = 6.0
# Platform colours along the track: green, yellow, orange, red, purple at the far end.
GRADIENT = {"colors": [[0.0, 0.36, 0.85, 0.42], [0.3, 1.0, 0.86, 0.25],
                       [0.6, 1.0, 0.55, 0.15], [0.85, 0.93, 0.25, 0.25],
                       [1.0, 0.62, 0.25, 0.85]],
            "alphas": [[0.0, 1.0], [1.0, 1.0]]}
PLATFORM_GREY = "#A7B0BA"


def multiplier_platform():
    mid = FOOTPRINT_START + SPACING / 2
    return {
        "name": "MultiplierPlatform",
        "layer": "IgnorePlayer",
        "components": [
            {"type": "BoxCollider", "isTrigger": True,
             "size": [WIDTH, TRIGGER_HEIGHT, SPACING],
             "center": [0, TRIGGER_HEIGHT / 2 - 1, mid]},
            {"type": "SetColor", "ren": "Slab:MeshRenderer", "color": [1, 1, 1, 1],
             "propertyColor": "_Color", "propertyTexture": "_MainTex", "changeTexture": False,
             "MatIndex": 0, "texture": None, "SetOnStart": False},
            {"type": "MutiplierPlatform", "MaterialManager": ".:SetColor",
             "_Text": "Label:TextMesh"},
        ],
        "children": [
            {"name": "Slab", "position": [0, 0.03, mid], "scale": [WIDTH, 0.06, SPACING - 0.3],
             "components": [{"type": "MeshRenderer", "mesh": "box",
                             "material": {"name": "multiplier_platform",
                                          "color": PLATFORM_GREY},
                             "castShadows": False}]},
            {"name": "Label", "position": [0, 0.7, FOOTPRINT_START + 0.6],
             "components": [{"type": "TextMesh", "text": "X  0.0", "size": 0.9,
                             "color": "#FFFFFF"}]},
        ],
    }


def multiplier_track():
    return {
        "name": "MultiplierTrack",
        "components": [
            {"type": "MultiplierManager",
             "_MultiplierPrefab": "@prefabs/finale/multiplier_platform:MutiplierPlatform",
             "_StartingMultiplier": None, "_MaxPunchStrength": MAX_PUNCH_STRENGTH,
             "_PrefabCount": 0, "_GradientColor": GRADIENT, "BuildAtLoad": True},
        ],
    }


# ---- power bar dial ------------------------------------------------------------------------
#
# Canvas units, in the space of Ending_1_Bar (960 x 150 at the bottom of the screen). The
# needle turns about its foot below the bar; its tip (a small 2D box) sweeps an arc through
# the zones. The swing covers -46..+46 degrees (positive turns the tip left); the seven zones
# split it evenly, the best factor in the middle.

PIVOT = (0, -360)
NEEDLE_LENGTH = 410
BLADE_START = 200  # the needle is drawn from here out to its tip
ZONE_RADIUS = 380
ZONE_SIZE = (80, 130)  # the needle at either end (46 degrees) touches none
SWING = 46.0
# Left to right on screen; the needle starts on the right (-46 degrees).
ZONE_ORDER = ["1x", "3x", "5x", "7x", "6x", "4x", "2x"]
ZONE_COLORS = {"1x": "#6C7A89", "2x": "#4FA3E0", "3x": "#3CC5A8", "4x": "#7BD151",
               "5x": "#F2C94C", "6x": "#F2994A", "7x": "#EB5757"}


def zone(tag, index):
    step = 2 * SWING / len(ZONE_ORDER)
    angle = SWING - step * (index + 0.5)  # degrees, positive = left of upright
    a = math.radians(angle)
    pos = (PIVOT[0] - ZONE_RADIUS * math.sin(a), PIVOT[1] + ZONE_RADIUS * math.cos(a))
    return {
        "name": "Zone_" + tag, "tag": tag, "rotation": [0, 0, round(angle, 3)],
        "components": [rect(ZONE_SIZE, r(pos)), image(ZONE_COLORS[tag], "ui/rounded"),
                       {"type": "BoxCollider2D", "isTrigger": True,
                        "size": list(ZONE_SIZE)}],
        "children": [{"name": "Label", "components": [rect(ZONE_SIZE, (0, 0)),
                                                      text(tag.upper(), 44)]}],
    }


def power_bar_dial():
    return {
        "name": "Dial",
        "components": [rect((960, 150), (0, 0))],
        "children": [zone(tag, i) for i, tag in enumerate(ZONE_ORDER)] + [
            {"name": "Needle",
             "components": [
                 rect((22, NEEDLE_LENGTH), PIVOT, pivot=(0.5, 0)),
                 {"type": "Rigidbody2D", "isKinematic": True},
                 {"type": "BoxCollider2D", "isTrigger": False, "size": [8, 40],
                  "offset": [0, ZONE_RADIUS]},
                 {"type": "EndingPowerBar", "Multiplier": 1, "ValueText": "Value:Text",
                  "IsEnding_1": True, "PunchPower": 0, "AllowedInput": False},
             ],
             "children": [{"name": "Blade", "components": [
                 rect((20, NEEDLE_LENGTH - BLADE_START), (0, BLADE_START), pivot=(0.5, 0),
                      anchor=(0.5, 0)),
                 image("#FFFFFF", "ui/needle")]}]},
            {"name": "Value", "components": [rect((300, 100), (0, -170)),
                                             text("1X", 84, "#FFE27A")]},
        ],
    }


# ---- coins -----------------------------------------------------------------------------------


def coin():
    return {"name": "Coin", "components": [rect((96, 96), (0, 0)),
                                           image("#FFD23F", "ui/coin")]}


def coin_burst():
    # Shown with the level-complete panel: the coins spring out of the earned-coins block and
    # fly to the wallet. The game scene points Destination at the wallet's coin icon.
    return {"name": "CoinBurst",
            "components": [rect((10, 10), (0, 360)),
                           {"type": "CoinsSpawner", "Coin_Prefab": "@prefabs/ui/coin",
                            "Spawn_Point": None, "SpawningRadius": 220, "Destination": None,
                            "IsAutoSpawn": True, "AutoSpawnDelay": 0.4, "quantity": 15}]}


def main(argv=None):
    write = datafiles.json_writer(datafiles.parse_args(argv, __doc__).out)
    write("prefabs/finale/multiplier_platform.json", multiplier_platform())
    write("prefabs/finale/multiplier_track.json", multiplier_track())
    write("prefabs/ui/power_bar_dial.json", power_bar_dial())
    write("prefabs/ui/coin.json", coin())
    write("prefabs/ui/coin_burst.json", coin_burst())


if __name__ == "__main__":
    main()
