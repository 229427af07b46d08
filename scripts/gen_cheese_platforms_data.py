#!/usr/bin/env python3
"""Writes the cheese-wall and raised-platform designer data: the prefabs under
data/prefabs/obstacles/cheese/ and data/prefabs/obstacles/platforms/.

Run from anywhere: python3 scripts/gen_cheese_platforms_data.py. The output is committed; edit
the tables below and run it again rather than editing the JSON by hand.
--out DIR writes the data into another folder (default data/); scripts/gen_data.py runs every
generator and checks the output against the committed files.
"""
import os
import sys

sys.dont_write_bytecode = True  # keep scripts/ free of caches
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import datafiles  # noqa: E402
from data_builders import TILE_LENGTH, TRACK_WIDTH, box, mesh  # noqa: E402

TILE = TILE_LENGTH
WIDTH = TRACK_WIDTH

# The bonus jump always ends at this height: the deck's top is built there.
PLATFORM_HEIGHT = 90.0
# The glide down takes 2 s: about the running speed over this distance.
GLIDE_DISTANCE = 14.0


def solid(name, x0, x1, y0, y1, z0, z1, color):
    """A solid block from (x0, y0, z0) to (x1, y1, z1) in the parent's space."""
    sx, sy, sz = x1 - x0, y1 - y0, z1 - z0
    return {"name": name, "position": [round((x0 + x1) / 2, 4), round((y0 + y1) / 2, 4),
                                       round((z0 + z1) / 2, 4)],
            "components": [box((sx, sy, sz))],
            "children": [mesh("Look", "box", color, scale=(sx, sy, sz))]}


# ---- cheese walls ------------------------------------------------------------------------------

CHEESE = "#F7C948"
CHEESE_DARK = "#E0A526"
CHEESE_RIND = "#F9D976"

HOLE_WIDTH = 1.3    # the runner's capsule is 0.8 wide: lined up, it never touches the sides
HOLE_HEIGHT = 2.1   # and 1.8 tall
WALL_FRONT = 0.8    # the wall's front face, past the hole's origin
WALL_DEPTH = 2.0
WALL_HEIGHT = 3.2
EDGE = WIDTH / 2 + 0.2  # the wall reaches a little beyond the track on both sides


def cheese_wall(hole_x, is_left, max_fat):
    """A block of cheese across the track with one hole, the object's origin at the hole (on
    the floor). The runner touches the trigger about 1.8 before the hole's origin, is lined up
    over 0.5 s while moving 2 forward (stopping just short of the front face at 0.8), then
    dives: a thin runner comes out 6 past the origin, a fat one sticks 1.5 past it, half inside
    the hole."""
    left, right = -EDGE - hole_x, EDGE - hole_x  # the track's edges in the wall's space
    h0, h1 = -HOLE_WIDTH / 2, HOLE_WIDTH / 2
    z0, z1 = WALL_FRONT, WALL_FRONT + WALL_DEPTH
    parts = [
        solid("BlockLeft", left, h0, 0, WALL_HEIGHT, z0, z1, CHEESE),
        solid("BlockRight", h1, right, 0, WALL_HEIGHT, z0, z1, CHEESE),
        solid("BlockTop", h0, h1, HOLE_HEIGHT, WALL_HEIGHT, z0, z1, CHEESE),
    ]
    # The cheese's own little holes on its front face, and a darker rim round the big one.
    eyes = []
    spots = [(-2.3, 0.7, 0.42), (-1.1, 2.5, 0.3), (1.2, 1.1, 0.5), (2.2, 2.4, 0.34),
             (2.7, 0.6, 0.26), (0.0, 2.75, 0.22), (-2.7, 2.0, 0.36), (1.9, 1.7, 0.2)]
    for i, (wx, y, r) in enumerate(spots):
        x = wx - hole_x
        if abs(x) < HOLE_WIDTH / 2 + r + 0.1 and y < HOLE_HEIGHT + r + 0.1:
            continue  # would cut into the big hole
        if not (left + r < x < right - r):
            continue
        eyes.append(mesh("Eye_%d" % i, "cylinder", CHEESE_DARK,
                         position=(round(x, 3), y, z0 - 0.01), scale=(r * 2, 0.02, r * 2),
                         rotation=(90, 0, 0)))
    rim = [
        mesh("RimLeft", "box", CHEESE_DARK, position=(h0 - 0.06, HOLE_HEIGHT / 2, z0 - 0.01),
             scale=(0.12, HOLE_HEIGHT, 0.02)),
        mesh("RimRight", "box", CHEESE_DARK, position=(h1 + 0.06, HOLE_HEIGHT / 2, z0 - 0.01),
             scale=(0.12, HOLE_HEIGHT, 0.02)),
        mesh("RimTop", "box", CHEESE_DARK, position=(0, HOLE_HEIGHT + 0.06, z0 - 0.01),
             scale=(HOLE_WIDTH + 0.24, 0.12, 0.02)),
        mesh("Rind", "box", CHEESE_RIND, position=((left + right) / 2, WALL_HEIGHT + 0.04,
                                                   (z0 + z1) / 2),
             scale=(right - left, 0.08, WALL_DEPTH)),
    ]
    return {
        "name": "CheeseWall",
        "components": [
            # The whole track's width, 1.5 to 1 in front of the hole's origin.
            box((right - left, 2.5, 0.5), center=((left + right) / 2, 1.25, -1.25), trigger=True),
            {"type": "CheeseWallManager", "IsLeft": is_left, "MaxFat": max_fat},
        ],
        "children": parts + eyes + rim + [{
            "name": "FatLabel", "position": [0, HOLE_HEIGHT + 0.32, round(z0 - 0.03, 3)],
            "components": [{"type": "TextMesh", "text": "", "size": 0.1, "color": "#5D4037"},
                           {"type": "FatNeedLabel", "Label": "FatLabel:TextMesh"}]}],
    }


# ---- the bonus fan and the raised platform ---------------------------------------------------------

def fan():
    """The bonus spring pad: a round pad on a spring over a fan, with an advert icon and a
    beam of light up to the platform while its bonus is still there. Its trigger is tagged
    "Fan": the runner's own trigger handler offers the advert."""
    coils = [mesh("Coil_%d" % i, "torus", "#BDC3C7", position=(0, 0.12 + 0.09 * i, 0),
                  scale=(0.9, 0.4, 0.9)) for i in range(3)]
    blades = [mesh("Blade_%d" % i, "wedge", "#566573", position=(0, 0.06, 0),
                   scale=(0.35, 0.03, 0.55), rotation=(0, i * 90 + 45, 0)) for i in range(4)]
    icon = {"name": "AdIcon", "position": [0, 2.3, 0], "children": [
        mesh("Frame", "box", "#FFFFFF", scale=(0.9, 0.62, 0.06)),
        mesh("Screen", "box", "#27AE60", position=(0, 0, -0.035), scale=(0.8, 0.52, 0.02)),
        mesh("Play", "wedge", "#FFFFFF", position=(0.03, 0, -0.05), scale=(0.26, 0.28, 0.02),
             rotation=(0, 0, -90)),
        mesh("UpArrow", "cone", "#F4D03F", position=(0, 0.62, 0), scale=(0.36, 0.4, 0.36)),
        mesh("Beam", "cylinder", "#AEE9FF55", position=(0, 14, 0), scale=(1.1, 26, 1.1),
             transparent=True),
    ]}
    return {
        "name": "Fan",
        "tag": "Fan",
        "components": [
            box((1.6, 1.6, 1.0), center=(0, 0.8, 0), trigger=True),
            {"type": "SpringJump", "AdIcon": "AdIcon"},
        ],
        "children": [
            mesh("Base", "cylinder", "#34495E", position=(0, 0.05, 0), scale=(1.5, 0.1, 1.5)),
            mesh("Grille", "ring", "#85929E", position=(0, 0.11, 0), scale=(1.45, 0.04, 1.45)),
        ] + blades + coils + [
            mesh("Pad", "cylinder", "#E74C3C", position=(0, 0.42, 0), scale=(1.2, 0.08, 1.2)),
            mesh("PadRing", "torus", "#FFFFFF", position=(0, 0.47, 0), scale=(1.2, 0.3, 1.2)),
            icon,
        ],
    }


def raised_platform(length):
    """A deck at height 90 reached by the bonus jump, from the object's origin (on the floor,
    at the deck's start) to `length` along +Z, with its drop at the far end: a runner reaching
    it glides down on its wings to the track GLIDE_DISTANCE further on. Pillars outside the
    track hold it up; the track below stays clear for a runner who did not take the bonus."""
    h = PLATFORM_HEIGHT
    # The camera follows the gliding runner down through the deck's height just behind its end:
    # the deck is drawn thin (its collider is thicker) so that moment is over in a frame or two.
    deck = {
        "name": "Deck", "layer": "Ground", "position": [0, h, length / 2],
        "components": [box((WIDTH, 1, length), center=(0, -0.5, 0))],
        "children": [
            mesh("Surface", "box", "#C39BD3", position=(0, -0.1, 0),
                 scale=(WIDTH, 0.2, length)),
            mesh("StripeLeft", "box", "#F4D03F", position=(-WIDTH / 2 + 0.1, 0.005, 0),
                 scale=(0.12, 0.01, length)),
            mesh("StripeRight", "box", "#F4D03F", position=(WIDTH / 2 - 0.1, 0.005, 0),
                 scale=(0.12, 0.01, length)),
        ],
    }
    pillars = []
    for i, z in enumerate([length * 0.2, length * 0.8]):
        for side in (-1, 1):
            pillars.append(mesh("Pillar_%d_%s" % (i, "L" if side < 0 else "R"), "cylinder",
                                "#D7BDE2", position=(side * (WIDTH / 2 + 0.9), h / 2, z),
                                scale=(0.9, h, 0.9)))
            pillars.append(mesh("Arm_%d_%s" % (i, "L" if side < 0 else "R"), "box",
                                "#D7BDE2", position=(side * (WIDTH / 2 + 0.45), h - 1.0, z),
                                scale=(1.0, 0.5, 0.6)))
    drop = {
        "name": "Drop", "position": [0, h, length - 0.5],
        "components": [
            box((WIDTH + 0.4, 3.0, 0.5), center=(0, 1.5, 0), trigger=True),
            {"type": "DropdownManager", "LandingPoint": "Drop/LandingPoint"},
        ],
        "children": [
            # On the track below: the glide ends on the floor.
            {"name": "LandingPoint", "position": [0, -h, GLIDE_DISTANCE + 0.5]},
            mesh("EdgeStripe", "box", "#FFFFFF", position=(0, 0.01, 0.2),
                 scale=(WIDTH, 0.01, 0.3)),
            mesh("Flag", "wedge", "#F1C40F", position=(WIDTH / 2 - 0.3, 1.6, 0.2),
                 scale=(0.05, 0.5, 0.7), rotation=(0, 90, 0)),
            mesh("FlagPole", "cylinder", "#ECF0F1", position=(WIDTH / 2 - 0.3, 0.9, 0.2),
                 scale=(0.06, 1.8, 0.06)),
        ],
    }
    return {"name": "RaisedPlatform", "children": [deck, drop] + pillars}


# ---- levels ------------------------------------------------------------------------------------

def place(prefab, x, z, overrides=None, y=0.0):
    return (prefab, x, z, overrides, y)


def food(name, x, z, y=0.0):
    return place("food/" + name, x, z, y=y)


def up(name, x, z):
    """Food on the raised platform's deck."""
    return food(name, x, z, y=PLATFORM_HEIGHT)


def main(argv=None):
    write = datafiles.json_writer(datafiles.parse_args(argv, __doc__).out)
    c = "prefabs/obstacles/cheese/"
    write(c + "cheese_wall_left.json", cheese_wall(-1.5, True, 40))
    write(c + "cheese_wall_middle.json", cheese_wall(0.0, False, 40))
    write(c + "cheese_wall_right.json", cheese_wall(1.5, False, 40))
    pl = "prefabs/obstacles/platforms/"
    write(pl + "fan.json", fan())
    write(pl + "raised_platform.json", raised_platform(40))
    write(pl + "raised_platform_short.json", raised_platform(24))


if __name__ == "__main__":
    main()
