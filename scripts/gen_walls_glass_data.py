#!/usr/bin/env python3
"""Writes the wall and glass designer data: the prefabs under data/prefabs/obstacles/walls/ and
data/prefabs/obstacles/glass/.

Run from anywhere: python3 scripts/gen_walls_glass_data.py. The output is committed; edit the
tables below and run it again rather than editing the JSON by hand.
--out DIR writes the data into another folder (default data/); scripts/gen_data.py runs every
generator and checks the output against the committed files.
"""
import random
import sys

sys.dont_write_bytecode = True  # keep scripts/ free of caches
import datafiles  # noqa: E402
from data_builders import TILE_LENGTH, TRACK_WIDTH, box, mesh  # noqa: E402

TILE = TILE_LENGTH
WIDTH = TRACK_WIDTH
FLOOR_COLOR = "#7FB3D5"

# Fat needed by the walls unless a level says otherwise.
BRICK_FAT = 40
STEEL_FAT = 100


# ---- walls --------------------------------------------------------------------------------------

BRICK = (0.75, 0.5, 0.4)  # one brick: width, height, depth
BRICK_COLORS = ["#B5523B", "#C4654C", "#A84A35"]


def fat_label(path, position, size=0.1):
    """A number that reads the fat the obstacle above it needs (FatNeedLabel fills it in)."""
    return {"name": "FatLabel", "position": list(position), "components": [
        {"type": "TextMesh", "text": "", "size": size, "color": "#2C3E50"},
        {"type": "FatNeedLabel", "Label": path + ":TextMesh"}]}


def fat_sign(require_fat, height):
    """A small plate over the wall, coloured by how fat the runner must be, with that fat on
    it."""
    color = "#F4D03F" if require_fat < 60 else ("#E67E22" if require_fat < 120 else "#C0392B")
    return {"name": "FatSign", "position": [0, height + 0.25, 0], "children": [
        mesh("Plate", "box", color, scale=(0.9, 0.35, 0.1)),
        fat_label("FatSign/FatLabel", (0, 0, -0.06), 0.22)]}


def brick_wall(columns=8, rows=5, require_fat=BRICK_FAT):
    """A wall of loose bricks, centred on its origin, standing on the floor. Its trigger lies
    in front of it; each brick has its own trigger reaching a little towards the runner, so
    each brick in the runner's way is knocked off just before the runner reaches it and the
    punch leaves a runner-sized hole."""
    width = columns * BRICK[0]
    bricks, refs = [], []
    for r in range(rows):
        for c in range(columns):
            name = "Brick_%d_%d" % (r, c)
            x = -width / 2 + BRICK[0] * (c + 0.5)
            y = BRICK[1] * (r + 0.5)
            bricks.append({
                "name": name,
                "position": [round(x, 4), round(y, 4), 0],
                "scale": [BRICK[0] - 0.02, BRICK[1] - 0.02, BRICK[2]],
                "components": [
                    {"type": "Rigidbody", "isKinematic": True, "mass": 0.5, "angularDrag": 0.5},
                    box((1, 1, 1)),
                    box((1.04, 1.04, 2.5), center=(0, 0, -0.6), trigger=True),
                    {"type": "WallBrickManager", "_Rb": "Bricks/%s:Rigidbody" % name,
                     "IsAllowedToBreak": False},
                    {"type": "MeshRenderer", "mesh": "box",
                     "color": BRICK_COLORS[(r * 2 + c) % len(BRICK_COLORS)]},
                ],
            })
            refs.append("Bricks/%s:WallBrickManager" % name)
    height = rows * BRICK[1]
    return {
        "name": "BrickWall",
        "components": [
            box((width, height + 0.3, 0.8), center=(0, (height + 0.3) / 2, -0.6), trigger=True),
            {"type": "BreakableWallManager", "RequireFat": require_fat,
             "IsSingleSteeelWall": False, "NormalSteelWall": None, "BrokenSteelWall": None,
             "Bricks": refs},
        ],
        "children": [{"name": "Bricks", "children": bricks}, fat_sign(require_fat, height)],
    }


def steel_wall(width=WIDTH, require_fat=STEEL_FAT):
    """One steel slab and its pre-broken copy, hidden until a fat runner punches the slab; the
    copy is one body blasted away in one piece. The trigger reaches 2.5 m in front so the
    copy is out of the slab's place before the punching runner gets there."""
    height = 2.6
    pieces = []
    random.seed(7)
    cols = 4
    for c in range(cols):
        for r in range(2):
            w = width / cols
            x = -width / 2 + w * (c + 0.5)
            y = height / 4 * (2 * r + 1) - height / 2
            tilt = random.uniform(-6, 6)
            pieces.append({
                "name": "Piece_%d_%d" % (r, c),
                "position": [round(x, 3), round(y, 3), 0],
                "rotation": [0, 0, round(tilt, 2)],
                "scale": [round(w - 0.06, 3), round(height / 2 - 0.06, 3), 0.3],
                "components": [box((1, 1, 1)),
                               {"type": "MeshRenderer", "mesh": "box", "color": "#76838F"}],
            })
    broken = {
        "name": "Broken",
        "active": False,
        "position": [0, height / 2, 0],
        "components": [
            {"type": "Rigidbody", "isKinematic": True, "mass": 1.0, "angularDrag": 0.2},
            box((width, height, 1.0), center=(0, 0, -0.3), trigger=True),
            {"type": "WallBrickManager", "_Rb": "Broken:Rigidbody", "IsAllowedToBreak": False},
        ],
        "children": pieces,
    }
    intact = {"name": "Intact", "children": [
        mesh("Slab", "box", "#9AA7B2", position=(0, height / 2, 0), scale=(width, height, 0.3)),
        mesh("StripeTop", "box", "#F4D03F", position=(0, height - 0.2, -0.16),
             scale=(width, 0.12, 0.02)),
        mesh("StripeBottom", "box", "#F4D03F", position=(0, 0.2, -0.16),
             scale=(width, 0.12, 0.02)),
    ] + [mesh("Rivet_%d" % i, "sphere", "#5D6D7E",
              position=(-width / 2 + 0.3 + i * (width - 0.6) / 5, height / 2, -0.16),
              scale=(0.14, 0.14, 0.06)) for i in range(6)]}
    return {
        "name": "SteelWall",
        "components": [
            box((width, height + 0.3, 2.2), center=(0, (height + 0.3) / 2, -1.4), trigger=True),
            {"type": "BreakableWallManager", "RequireFat": require_fat,
             "IsSingleSteeelWall": True, "NormalSteelWall": "Intact",
             "BrokenSteelWall": "Broken:WallBrickManager", "Bricks": []},
        ],
        "children": [intact, broken, fat_sign(require_fat, height)],
    }


def jumpable_wall(width=WIDTH / 2):
    """A knee-high wall: a runner up to fat 100 hops it, a fatter one is thrown back. The hop
    starts at the trigger, 1.2 m before the wall, and peaks right over it."""
    return {
        "name": "JumpableWall",
        "tag": "JumpableWall",
        "components": [box((width, 1.0, 0.4), center=(0, 0.5, -1.2), trigger=True)],
        "children": [
            mesh("Wall", "box", "#E59866", position=(0, 0.45, 0), scale=(width, 0.9, 0.4)),
            mesh("Cap", "box", "#FAD7A0", position=(0, 0.93, 0), scale=(width, 0.06, 0.44)),
        ],
    }


def solid_wall(width=2.0, height=3.0):
    """A block that always throws the runner back: steer round it."""
    return {
        "name": "SolidWall",
        "tag": "SolidWall",
        "components": [box((width, height, 1.0), center=(0, height / 2, -0.3), trigger=True)],
        "children": [
            mesh("Block", "box", "#566573", position=(0, height / 2, 0),
                 scale=(width, height, 0.4)),
            mesh("Warn", "box", "#C0392B", position=(0, height * 0.6, -0.21),
                 scale=(width * 0.8, 0.25, 0.02)),
        ],
    }


def crates():
    """Three crates that tip over as the runner barges through them."""
    items = [("Crate_0", (-0.35, 0.3, 0)), ("Crate_1", (0.35, 0.3, 0)), ("Crate_2", (0, 0.9, 0))]
    return {
        "name": "Crates",
        "components": [
            box((1.6, 1.6, 1.4), center=(0, 0.8, 0), trigger=True),
            {"type": "HitableObj",
             # Overshoots a little and settles: the crates wobble as they tip.
             "Behaviour": {"keys": [[0, 0, 0, 2.8], [0.65, 1.12, 0, 0], [1, 1, 0, 0]]},
             "Items": [name for name, _ in items]},
        ],
        "children": [mesh(name, "box", "#B9770E", position=p, scale=(0.6, 0.6, 0.6))
                     for name, p in items],
    }


# ---- glass and pits -------------------------------------------------------------------------------

def glass_floor(length=TILE, cols=3, rows=4):
    """A glass pane in place of one floor tile, over nothing. Its trigger (tagged GlassGround)
    slows the runner and lets the pane weigh it; the cracked copy is the floor after a crack,
    and its shards (which never touch the runner) fall away when the pane drops."""
    shards, refs = [], []
    random.seed(11)
    w, l = WIDTH / cols, length / rows
    for r in range(rows):
        for c in range(cols):
            name = "Shard_%d_%d" % (r, c)
            shards.append({
                "name": name,
                "layer": "IgnorePlayer",
                "position": [round(-WIDTH / 2 + w * (c + 0.5), 3), -0.08,
                             round(-length / 2 + l * (r + 0.5), 3)],
                "rotation": [round(random.uniform(-2, 2), 2), round(random.uniform(-4, 4), 2),
                             round(random.uniform(-2, 2), 2)],
                "scale": [round(w - 0.08, 3), 0.1, round(l - 0.08, 3)],
                "components": [
                    {"type": "Rigidbody", "isKinematic": True, "mass": 0.4},
                    box((1, 1, 1)),
                    {"type": "MeshRenderer", "mesh": "box", "color": "#A9DCF5CC",
                     "transparent": True},
                ],
            })
            refs.append("Broken/%s:Rigidbody" % name)
    return {
        "name": "GlassFloor",
        "tag": "GlassGround",
        "components": [
            box((WIDTH, 2.0, length), center=(0, 1.0, 0), trigger=True),
            {"type": "GlassGroundManager", "NormalGlass": "Normal:BoxCollider",
             "BrokenGlass": "Broken:BoxCollider", "BrokenPieces": refs},
        ],
        "children": [
            {"name": "Normal", "layer": "Ground",
             "components": [box((WIDTH, 0.2, length), center=(0, -0.1, 0))],
             "children": [mesh("Pane", "box", "#CDEFFF99", position=(0, -0.1, 0),
                               scale=(WIDTH, 0.2, length), transparent=True)]},
            {"name": "Broken", "layer": "Ground", "active": False,
             "components": [box((WIDTH, 0.2, length), center=(0, -0.1, 0))],
             "children": shards},
            dict(fat_label("FatLabel", (0, 0.35, -length / 2), 0.12),
                 components=[{"type": "TextMesh", "text": "", "size": 0.12, "color": "#FFFFFF"},
                             {"type": "FatNeedLabel", "Label": "FatLabel:TextMesh"}]),
            mesh("RailLeft", "box", "#D5DBDB", position=(-WIDTH / 2 - 0.08, -0.1, 0),
                 scale=(0.16, 0.3, length)),
            mesh("RailRight", "box", "#D5DBDB", position=(WIDTH / 2 + 0.08, -0.1, 0),
                 scale=(0.16, 0.3, length)),
            mesh("Depth", "box", "#1B2631", position=(0, -9, 0), scale=(WIDTH, 0.2, length)),
        ],
    }


def floor_piece(name, x, z, sx, sz):
    return {"name": name, "layer": "Ground", "position": [x, 0, z],
            "components": [box((sx, 1, sz), center=(0, -0.5, 0))],
            "children": [mesh("Surface", "box", FLOOR_COLOR, position=(0, -0.5, 0),
                              scale=(sx, 1, sz))]}


def pit(length=TILE, hole=3.9):
    """One floor tile with a hole in its left half (turn it 180 degrees for the right half).
    The hole's trigger, tagged Pit, reaches from below the floor to above the runner's feet."""
    half = WIDTH / 2
    edge = (length - hole) / 2
    return {
        "name": "Pit",
        "children": [
            floor_piece("FloorRight", half / 2, 0, half, length),
            floor_piece("FloorLeftNear", -half / 2, -(length - edge) / 2, half, edge),
            floor_piece("FloorLeftFar", -half / 2, (length - edge) / 2, half, edge),
            {"name": "Hole", "tag": "Pit", "position": [-half / 2, 0, 0],
             "components": [box((half - 0.1, 2.0, hole - 0.1), center=(-0.05, 0, 0),
                                trigger=True)],
             "children": [mesh("Dark", "box", "#17202A", position=(0, -6, 0),
                               scale=(half, 0.2, hole)),
                          mesh("Rim", "box", "#F4D03F", position=(half / 2 - 0.04, 0.005, 0),
                               scale=(0.08, 0.01, hole))]},
        ],
    }


# ---- levels -------------------------------------------------------------------------------------

def main(argv=None):
    write = datafiles.json_writer(datafiles.parse_args(argv, __doc__).out)
    walls = "prefabs/obstacles/walls/"
    write(walls + "brick_wall.json", brick_wall())
    write(walls + "brick_wall_half.json", brick_wall(columns=4))
    write(walls + "steel_wall.json", steel_wall())
    write(walls + "steel_wall_half.json", steel_wall(width=WIDTH / 2))
    write(walls + "jumpable_wall.json", jumpable_wall())
    write(walls + "solid_wall.json", solid_wall())
    write(walls + "crates.json", crates())
    glass = "prefabs/obstacles/glass/"
    write(glass + "glass_floor.json", glass_floor())
    write(glass + "pit.json", pit())


if __name__ == "__main__":
    main()
