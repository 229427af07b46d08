#!/usr/bin/env python3
"""Writes the environment models placed around the track, one per look (data/prefabs/env/).

Each model is a low-poly scene of the built-in meshes (boxes, cylinders, cones, spheres,
discs, tori), kept clear of the track (x within +-9) and running from behind the start to past
the end of the finale's runway, so the whole run has surroundings. The meshes repeat a few
kinds and colours, so the renderer draws a model in a handful of instanced calls.

    gen_env_data.py [--out DIR]
"""
import random

import datafiles
from data_builders import mesh

START_Z, END_Z = -40.0, 440.0  # behind the start line to past the longest runway
CLEAR_X = 10.0  # nothing nearer the track's centre line than this


UNLIT = {"shader": "unlit", "color": [1, 1, 1, 1]}


def prop(name, kind, color, pos, scale, rotation=None, unlit=False, transparent=False):
    """A piece of scenery: a mesh that casts no shadow, placed to the millimetre (turned to a
    hundredth of a degree)."""
    return mesh(name, kind, color, [round(v, 3) for v in pos], [round(v, 3) for v in scale],
                rotation and [round(v, 2) for v in rotation], transparent=transparent or None,
                material=UNLIT if unlit else None, cast_shadows=False)


def sides():
    """Both sides of the track: -1 left, +1 right."""
    return (-1, 1)


def along(step, start=START_Z, end=END_Z):
    z = start
    while z <= end:
        yield z
        z += step


def model(name, children):
    return {"name": name, "children": children}


# ---- water: a sea below the track, buoys, rocks and sailing boats ------------------------------
def water(rng):
    c = [prop("Sea", "box", "#2E86C1", (0, -6, 200), (420, 0.5, 560)),
         prop("Shallows", "box", "#5DADE2", (0, -5.6, 200), (60, 0.2, 560), transparent=True)]
    for i, z in enumerate(along(24)):
        for s in sides():
            x = s * (CLEAR_X + 4 + rng.uniform(0, 10))
            c.append(prop("Buoy%d_%d" % (i, s), "sphere", "#FF6B3D", (x, -5.2, z), (1.2, 1.2, 1.2)))
            c.append(prop("BuoyRing%d_%d" % (i, s), "torus", "#FFFFFF", (x, -5.0, z), (1.8, 1.8, 1.8)))
    for i, z in enumerate(along(60, START_Z + 20)):
        for s in sides():
            x = s * (CLEAR_X + 22 + rng.uniform(0, 20))
            c.append(prop("Hull%d_%d" % (i, s), "wedge", "#F4ECE1", (x, -5.2, z), (3, 1.6, 8), (0, 180, 0)))
            c.append(prop("Mast%d_%d" % (i, s), "cylinder", "#6E4B3A", (x, -1.2, z), (0.2, 3, 0.2)))
            c.append(prop("Sail%d_%d" % (i, s), "cone", "#FFFFFF", (x + 1.2 * s, -1.0, z), (0.3, 5, 3.5)))
    for i, z in enumerate(along(45, START_Z + 10)):
        for s in sides():
            x = s * (CLEAR_X + 50 + rng.uniform(0, 30))
            h = rng.uniform(4, 10)
            c.append(prop("Rock%d_%d" % (i, s), "cone", "#7F8C8D", (x, -6 + h / 2, z), (h * 1.4, h, h * 1.4)))
    return model("Env_Water", c)


# ---- disco: a dark dance floor of lit tiles, mirror balls and light beams ----------------------
def disco(rng):
    c = [prop("Floor", "box", "#1B1035", (0, -8, 200), (300, 0.5, 560))]
    colors = ["#FF3CAC", "#784BA0", "#2B86C5", "#00F5D4", "#FEE440"]
    for i, z in enumerate(along(12)):
        for s in sides():
            for k in range(3):
                x = s * (CLEAR_X + 2 + k * 8)
                c.append(prop("Tile%d_%d_%d" % (i, s, k), "box", colors[(i + k + (s > 0)) % 5],
                              (x, -7.6, z), (7, 0.3, 10), unlit=True))
    for i, z in enumerate(along(48, START_Z + 12)):
        for s in sides():
            x = s * (CLEAR_X + 14)
            c.append(prop("Pole%d_%d" % (i, s), "cylinder", "#C0C0C0", (x, 2, z), (0.3, 10, 0.3)))
            c.append(prop("Ball%d_%d" % (i, s), "sphere", "#E8E8F0", (x, 12.5, z), (3, 3, 3)))
            c.append(prop("Beam%d_%d" % (i, s), "cone", colors[i % 5] + "55", (x, 4, z - 0),
                          (8, 16, 8), (180, 0, 0), unlit=True, transparent=True))
    for i, z in enumerate(along(30, START_Z)):
        for s in sides():
            x = s * (CLEAR_X + 36 + rng.uniform(0, 10))
            h = rng.uniform(6, 16)
            c.append(prop("Speaker%d_%d" % (i, s), "box", "#2D2D3A", (x, -8 + h / 2, z), (5, h, 5)))
            c.append(prop("Cone%d_%d" % (i, s), "disc", "#FEE440", (x - s * 2.6, -8 + h * 0.6, z),
                          (3, 1, 3), (0, 0, 90 * s), unlit=True))
    return model("Env_Disco", c)


# ---- skyline: towers of a city on both sides, with lit windows and a park below ----------------
def skyline(rng):
    c = [prop("Ground", "box", "#5B6770", (0, -12, 200), (400, 0.5, 560))]
    towers = ["#34495E", "#5D6D7E", "#85929E", "#2E4053", "#AAB7B8"]
    for i, z in enumerate(along(16)):
        for s in sides():
            for row in range(2):
                x = s * (CLEAR_X + 8 + row * 16 + rng.uniform(0, 4))
                h = rng.uniform(14, 46) * (1.3 if row else 1.0)
                w = rng.uniform(6, 10)
                c.append(prop("Tower%d_%d_%d" % (i, s, row), "box", towers[rng.randrange(5)],
                              (x, -12 + h / 2, z), (w, h, w)))
                c.append(prop("Windows%d_%d_%d" % (i, s, row), "box", "#FFE9A8",
                              (x - s * (w / 2 + 0.05), -12 + h * 0.55, z), (0.1, h * 0.7, w * 0.6),
                              unlit=True))
                if rng.random() < 0.3:
                    c.append(prop("Spire%d_%d_%d" % (i, s, row), "cone", "#D5D8DC",
                                  (x, -12 + h + 3, z), (2, 6, 2)))
    return model("Env_Skylines", c)


# ---- Japanese garden: pagodas, torii gates, cherry trees on a moss lawn ------------------------
def japanese(rng):
    c = [prop("Lawn", "box", "#7DAA6A", (0, -9, 200), (300, 0.5, 560)),
         prop("Pond", "disc", "#5DADE2", (-40, -8.7, 120), (40, 1, 60))]
    for i, z in enumerate(along(70, START_Z + 30)):
        s = 1 if i % 2 == 0 else -1
        x = s * (CLEAR_X + 20)
        for level in range(4):
            y = -9 + 2 + level * 5
            w = 12 - level * 2
            c.append(prop("Pagoda%d_%d" % (i, level), "box", "#B03A2E", (x, y, z), (w * 0.6, 4, w * 0.6)))
            c.append(prop("Roof%d_%d" % (i, level), "cone", "#2C3E50", (x, y + 2.6, z), (w * 1.2, 1.6, w * 1.2)))
        c.append(prop("Finial%d" % i, "cylinder", "#F4D03F", (x, -9 + 24, z), (0.4, 2, 0.4)))
    for i, z in enumerate(along(55, START_Z + 5)):
        for s in sides():
            x = s * (CLEAR_X + 3)
            for k in (-1, 1):
                c.append(prop("ToriiPost%d_%d_%d" % (i, s, k), "cylinder", "#E74C3C",
                              (x + k * 3, -3, z), (0.8, 6, 0.8)))
            c.append(prop("ToriiTop%d_%d" % (i, s), "box", "#E74C3C", (x, 3.4, z), (9, 0.8, 1)))
            c.append(prop("ToriiBeam%d_%d" % (i, s), "box", "#1C1C1C", (x, 4.1, z), (10, 0.5, 1.2)))
    for i, z in enumerate(along(14)):
        for s in sides():
            x = s * (CLEAR_X + 8 + rng.uniform(0, 30))
            h = rng.uniform(4, 7)
            c.append(prop("Trunk%d_%d" % (i, s), "cylinder", "#6E4B3A", (x, -9 + h / 2, z), (0.7, h / 2, 0.7)))
            c.append(prop("Blossom%d_%d" % (i, s), "sphere", ["#F5B7D0", "#F8C8DC", "#EFA1C0"][i % 3],
                          (x, -9 + h + 1.5, z), (6, 4.5, 6)))
    return model("Env_Japanese", c)


# ---- French garden: hedge parterres, cone topiaries, fountains on gravel -----------------------
def french(rng):
    c = [prop("Gravel", "box", "#E8DCC4", (0, -9, 200), (300, 0.5, 560))]
    for i, z in enumerate(along(20)):
        for s in sides():
            x = s * (CLEAR_X + 10)
            c.append(prop("HedgeLong%d_%d" % (i, s), "box", "#2E7D32", (x, -8, z), (16, 1.6, 1.4)))
            c.append(prop("HedgeSide%d_%d" % (i, s), "box", "#2E7D32", (x - s * 8, -8, z + 8), (1.4, 1.6, 16)))
            c.append(prop("HedgeSideOut%d_%d" % (i, s), "box", "#2E7D32", (x + s * 8, -8, z + 8), (1.4, 1.6, 16)))
            c.append(prop("Bed%d_%d" % (i, s), "box", ["#C0392B", "#8E44AD", "#F1C40F"][i % 3],
                          (x, -8.5, z + 10), (8, 0.6, 8)))
            c.append(prop("Topiary%d_%d" % (i, s), "cone", "#1B5E20", (s * (CLEAR_X + 1.5), -5.5, z), (2.4, 6, 2.4)))
            c.append(prop("Pot%d_%d" % (i, s), "cylinder", "#D7CCC8", (s * (CLEAR_X + 1.5), -8.2, z), (2, 0.6, 2)))
    for i, z in enumerate(along(80, START_Z + 40)):
        for s in sides():
            x = s * (CLEAR_X + 30)
            c.append(prop("Basin%d_%d" % (i, s), "cylinder", "#BDC3C7", (x, -8.4, z), (12, 0.6, 12)))
            c.append(prop("BasinWater%d_%d" % (i, s), "disc", "#5DADE2", (x, -7.7, z), (11, 1, 11)))
            c.append(prop("Column%d_%d" % (i, s), "cylinder", "#ECF0F1", (x, -5.5, z), (1, 3, 1)))
            c.append(prop("Bowl%d_%d" % (i, s), "torus", "#ECF0F1", (x, -2.6, z), (5, 3, 5)))
            c.append(prop("Jet%d_%d" % (i, s), "cone", "#AED6F1AA", (x, -0.2, z), (1.6, 4, 1.6),
                          transparent=True))
    for i, z in enumerate(along(24, START_Z + 6)):
        for s in sides():
            x = s * (CLEAR_X + 46 + rng.uniform(0, 6))
            c.append(prop("Poplar%d_%d" % (i, s), "capsule", "#33691E", (x, -1, z), (3, 7, 3)))
    return model("Env_FrenchGarden", c)


# The looks, in the order of the sky gradients: Water 0, Disco 1, Skylines 2, Japanese 3,
# FrenchGarden 4.
MODELS = [("water", water), ("disco", disco), ("skyline", skyline), ("japanese", japanese),
          ("french_garden", french)]


def main(argv=None):
    args = datafiles.parse_args(argv, __doc__)
    write = datafiles.json_writer(args.out)
    for i, (name, build) in enumerate(MODELS):
        write("prefabs/env/%s.json" % name, build(random.Random(1000 + i)))


if __name__ == "__main__":
    main()
