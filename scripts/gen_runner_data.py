#!/usr/bin/env python3
"""Writes the runner's designer data: the runner and camera rig prefabs, the food, gate, track
and effect prefabs and the tutorial's focus point (the levels are described under design/levels/).

Run from anywhere: python3 scripts/gen_runner_data.py. The output is committed; edit the tables
below and run it again rather than editing the JSON by hand.
--out DIR writes the data into another folder (default data/); scripts/gen_data.py runs every
generator and checks the output against the committed files.
"""
import sys

sys.dont_write_bytecode = True  # keep scripts/ free of caches
import datafiles  # noqa: E402
from data_builders import TILE_LENGTH, TRACK_WIDTH, mesh  # noqa: E402

RAMP_WIDTH = 2.5     # half-width of the runner's corridor (a bit narrower than the track)

STATES = [
    "Idle", "Running", "FastRunning", "Jogging", "FatRunning", "SlowMoRun", "FinishJumpStart",
    "FinishJumpEnd", "Sprint", "HitFall", "RopeWalk", "RopeFallLeft", "RopeFallRight",
    "TrampolineJump", "TrampolineLand", "HoleJump", "HoleStuck", "Sneak", "JumpOver", "PunchWall",
    "FallPit", "TrampolineBounce", "Flying", "FinishChestRun",
]

SKIN_COUNT = 6  # the shop's skins; their materials are written by gen_meta_ui_data.py


# ---- runner -------------------------------------------------------------------------------------

def runner():
    wing = lambda side: {
        "name": "LeftWing" if side < 0 else "RightWing",
        "children": [mesh("Feathers", "wedge", "#FFFFFF", position=(side * 0.42, 0.05, 0),
                          scale=(0.8, 0.06, 0.38), rotation=(0, 0, side * -12))]}
    return {
        "name": "Runner", "tag": "Player", "layer": "Player",
        "components": [
            {"type": "Rigidbody", "mass": 1, "useGravity": True, "drag": 0,
             "constraints": "FreezeRotation"},
            {"type": "CapsuleCollider", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]},
            {"type": "PlayerController",
             # Forward speed = _MoveBehavior(1) x (Speed + stage bonus) x physics step:
             # 325 gives 6.5 units/s running, 7.0 jogging, 7.5 fat running.
             # The sideways move of a drag is 0.07 x _TurnSpeed units per screen width dragged:
             # 120 gives 8.4, so one steady stroke across 60 % of the screen crosses the 5-unit
             # corridor from edge to edge (from the centre, 30 % reaches an edge).
             "Speed": 325, "_TurnSpeed": 120, "TurnAngle": 30,
             "_MoveBehavior": {"keys": [[0, 1], [1, 1]]},
             "_RampWidth": RAMP_WIDTH, "_RampLeftLimit": -RAMP_WIDTH,
             "_RampRightLimit": RAMP_WIDTH,
             "_RB": ".:Rigidbody", "_Anim": "Body:Animator",
             "Animations": [{"AnimationState": s, "AnimationName": s} for s in STATES],
             "_FixRotations": ["Shadow:FixRotation"],
             # The skins' materials (part colours and headgear) come from gen_meta_ui_data.py.
             "_AllSkins": ["skin_%d" % i for i in range(SKIN_COUNT)],
             "_HitWallFx": "@prefabs/fx/hit_wall", "StunnedStars": "StunStars:ParticleSystem",
             "MaxTiltAngle": 70, "_BounceFX": "@prefabs/fx/bounce", "Shaker": "Shaker",
             "_Wings": "WingsMount/Wings", "Fat": 0, "_Body": "Body:SkinnedMeshRenderer",
             # Growth overshoots more for small gains than for a body that is already big.
             "_SizeBehaviour": {"keys": [[0, 1.35, 0, -0.25], [1, 1.1, -0.25, 0]]},
             "_BodyPart": 2, "AnimController": "animations/runner"},
        ],
        "children": [
            {"name": "Body", "components": [
                {"type": "Animator", "controller": "animations/runner"},
                {"type": "SkinnedMeshRenderer", "mesh": "character",
                 "material": "skin_0"}]},
            {"name": "Shadow", "position": [0, 0.02, 0], "components": [
                {"type": "MeshRenderer", "mesh": "cylinder", "color": [0, 0, 0, 0.3],
                 "transparent": True, "castShadows": False},
                {"type": "FixRotation", "target": ".", "flag": False}],
             "scale": [0.9, 0.01, 0.6]},
            {"name": "Shaker"},
            {"name": "StunStars", "position": [0, 2.0, 0], "components": [
                {"type": "ParticleSystem", "playOnAwake": False, "loop": False, "duration": 1,
                 "rate": 0, "burstCount": 14, "lifetime": 0.9, "startSpeed": 0.8,
                 "startSize": 0.12, "endSize": 0.04, "startColor": "#FFE14A",
                 "endColor": "#FFB000", "radius": 0.35}]},
            {"name": "WingsMount", "position": [0, 1.3, -0.22], "children": [
                {"name": "Wings", "active": False, "components": [
                    {"type": "WingsManager", "_LeftWing": "WingsMount/Wings/LeftWing",
                     "_RightWing": "WingsMount/Wings/RightWing"}],
                 "children": [wing(-1), wing(1)]}]},
        ],
    }


def camera_rig():
    return {
        "name": "CameraRig", "rotation": [18, 0, 0],
        "components": [
            {"type": "CameraFollower", "VirtualCam": "VirtualCamera:VirtualCamera",
             # Menu view close behind the runner; the running view a little higher and further
             # back. Standing lowers the height offset to the menu view's height.
             "_InitialOffset": [0, 5.2, -6.4], "Offset": [0, 5.6, -7.6]},
        ],
        "children": [
            {"name": "VirtualCamera", "components": [
                {"type": "VirtualCamera", "priority": 10, "fieldOfView": 60,
                 "nearClipPlane": 0.3, "farClipPlane": 300}]},
        ],
    }

# ---- effects ------------------------------------------------------------------------------------

def burst(name, color_from, color_to, count, speed, size, lifetime=0.5, gravity=0.0):
    return {"name": name, "components": [
        {"type": "ParticleSystem", "playOnAwake": True, "loop": False, "duration": lifetime,
         "rate": 0, "burstCount": count, "lifetime": lifetime, "startSpeed": speed,
         "startSize": size, "endSize": size * 0.2, "startColor": color_from,
         "endColor": color_to, "radius": 0.25, "gravity": gravity}]}

# ---- food ---------------------------------------------------------------------------------------

# name: (type, power, model parts)
FOOD = {
    "burger": ("FastFood", 12, [
        mesh("BunBottom", "cylinder", "#D9A25B", (0, -0.16, 0), (0.62, 0.1, 0.62)),
        mesh("Patty", "cylinder", "#6B3A1E", (0, -0.05, 0), (0.66, 0.09, 0.66)),
        mesh("Cheese", "box", "#FFC93C", (0, 0.02, 0), (0.6, 0.03, 0.6), (0, 45, 0)),
        mesh("Lettuce", "cylinder", "#5DBB4A", (0, 0.06, 0), (0.68, 0.03, 0.68)),
        mesh("BunTop", "sphere", "#E2AE63", (0, 0.14, 0), (0.64, 0.3, 0.64))]),
    "pizza": ("FastFood", 15, [
        mesh("Slice", "wedge", "#F2C14E", (0, 0, 0), (0.75, 0.08, 0.85)),
        mesh("Crust", "box", "#C9873E", (0, 0.02, -0.4), (0.75, 0.12, 0.12)),
        mesh("Pepperoni1", "cylinder", "#C0392B", (-0.12, 0.05, -0.12), (0.16, 0.02, 0.16)),
        mesh("Pepperoni2", "cylinder", "#C0392B", (0.12, 0.05, -0.18), (0.16, 0.02, 0.16)),
        mesh("Pepperoni3", "cylinder", "#C0392B", (0.0, 0.05, 0.12), (0.14, 0.02, 0.14))]),
    "donut": ("FastFood", 8, [
        mesh("Dough", "torus", "#D79A55", (0, 0, 0), (0.6, 0.6, 0.6), (70, 0, 0)),
        mesh("Icing", "torus", "#F27BB4", (0, 0.02, -0.03), (0.62, 0.45, 0.62), (70, 0, 0))]),
    "fries": ("FastFood", 10, [
        mesh("Carton", "box", "#D63031", (0, -0.1, 0), (0.42, 0.45, 0.25)),
        mesh("Fry1", "box", "#F9D56E", (-0.1, 0.2, 0), (0.06, 0.4, 0.06), (0, 0, 8)),
        mesh("Fry2", "box", "#F9D56E", (0.0, 0.24, 0.02), (0.06, 0.45, 0.06)),
        mesh("Fry3", "box", "#F9D56E", (0.1, 0.2, -0.02), (0.06, 0.4, 0.06), (0, 0, -8))]),
    "cake": ("FastFood", 20, [
        mesh("Sponge", "cylinder", "#F5DEB3", (0, -0.05, 0), (0.7, 0.3, 0.7)),
        mesh("Cream", "cylinder", "#FFFFFF", (0, 0.12, 0), (0.72, 0.06, 0.72)),
        mesh("Cherry", "sphere", "#D0021B", (0, 0.22, 0), (0.16, 0.16, 0.16))]),
    "broccoli": ("Vegetable", -8, [
        mesh("Stem", "cylinder", "#8BC34A", (0, -0.15, 0), (0.16, 0.35, 0.16)),
        mesh("Head1", "sphere", "#2E7D32", (0, 0.12, 0), (0.42, 0.36, 0.42)),
        mesh("Head2", "sphere", "#388E3C", (-0.18, 0.05, 0), (0.3, 0.28, 0.3)),
        mesh("Head3", "sphere", "#388E3C", (0.18, 0.05, 0), (0.3, 0.28, 0.3))]),
    "carrot": ("Vegetable", -5, [
        mesh("Root", "cone", "#F57C00", (0, -0.05, 0), (0.26, 0.7, 0.26), (180, 0, 0)),
        mesh("Leaf1", "cone", "#43A047", (-0.05, 0.38, 0), (0.08, 0.25, 0.08), (0, 0, 15)),
        mesh("Leaf2", "cone", "#43A047", (0.05, 0.38, 0), (0.08, 0.25, 0.08), (0, 0, -15))]),
    "apple": ("Vegetable", -4, [
        mesh("Fruit", "sphere", "#E53935", (0, 0, 0), (0.5, 0.46, 0.5)),
        mesh("Stalk", "cylinder", "#5D4037", (0, 0.26, 0), (0.04, 0.1, 0.04)),
        mesh("Leaf", "wedge", "#43A047", (0.07, 0.28, 0), (0.14, 0.02, 0.1))]),
}


def food(name):
    kind, power, parts = FOOD[name]
    return {
        "name": name.capitalize(),
        "components": [
            {"type": "BoxCollider", "isTrigger": True, "size": [1.0, 1.6, 1.0],
             "center": [0, 0.8, 0]},
            {"type": "FoodManager", "Type": kind, "Power": power,
             "Particle": "@prefabs/food/eat_fx_fast" if kind == "FastFood"
             else "@prefabs/food/eat_fx_veg",
             "Item": "Item"},
        ],
        "children": [{"name": "Item", "position": [0, 0.8, 0], "children": parts}],
    }

# ---- gates and track ----------------------------------------------------------------------------

def gate_pair():
    pane = lambda name, x, tint: {
        "name": name, "position": [x, 1.3, 0],
        "components": [{"type": "MeshRenderer", "mesh": "box", "transparent": True,
                        "materials": [{"name": name + "_glass", "color": tint,
                                       "transparent": True},
                                      {"name": name + "_shine", "color": [1, 1, 1, 0.35],
                                       "transparent": True}]}],
        "scale": [TRACK_WIDTH / 2 - 0.1, 2.6, 0.08]}
    post = lambda name, x: mesh(name, "box", "#ECEFF1", (x, 1.35, 0), (0.14, 2.7, 0.14))
    # Each pane carries a sign beside its colour, for players who cannot tell green from red:
    # a plus on the green pane, a minus on the red one, facing the runner.
    sign = lambda name, x, mark: {
        "name": name, "position": [x, 1.75, -0.12],
        "components": [{"type": "TextMesh", "text": mark, "size": 1.3,
                        "color": [1, 1, 1, 0.95]}]}
    return {
        "name": "GatePair",
        "components": [
            {"type": "BoxCollider", "isTrigger": True, "size": [TRACK_WIDTH, 2.6, 0.6],
             "center": [0, 1.3, 0]},
            {"type": "GatesManager", "_GreenGlass": "GreenGlass:MeshRenderer",
             "_RedGlass": "RedGlass:MeshRenderer"},
        ],
        "children": [
            pane("GreenGlass", -TRACK_WIDTH / 4, [0.3, 0.9, 0.45, 0.45]),
            pane("RedGlass", TRACK_WIDTH / 4, [0.95, 0.3, 0.3, 0.45]),
            sign("GreenSign", -TRACK_WIDTH / 4, "+"), sign("RedSign", TRACK_WIDTH / 4, "-"),
            post("PostLeft", -TRACK_WIDTH / 2), post("PostMiddle", 0),
            post("PostRight", TRACK_WIDTH / 2),
            mesh("Beam", "box", "#ECEFF1", (0, 2.7, 0), (TRACK_WIDTH + 0.14, 0.14, 0.14)),
        ],
    }


def floor_tile():
    return {
        "name": "FloorTile", "layer": "Ground",
        "components": [{"type": "BoxCollider", "size": [TRACK_WIDTH, 1, TILE_LENGTH],
                        "center": [0, -0.5, 0]}],
        "children": [
            mesh("Surface", "box", "#7FB3D5", (0, -0.5, 0), (TRACK_WIDTH, 1, TILE_LENGTH)),
            mesh("StripeLeft", "box", "#FFFFFF", (-TRACK_WIDTH / 2 + 0.1, 0.005, 0),
                 (0.12, 0.01, TILE_LENGTH)),
            mesh("StripeRight", "box", "#FFFFFF", (TRACK_WIDTH / 2 - 0.1, 0.005, 0),
                 (0.12, 0.01, TILE_LENGTH)),
        ],
    }


def narrower(length=8.0):
    # A narrow section: walls on both sides and a trigger that narrows the corridor while the
    # runner is inside it. Clamps are set per placement (default ±1.2).
    return {
        "name": "Narrower",
        "components": [
            {"type": "BoxCollider", "isTrigger": True, "size": [TRACK_WIDTH, 2, length],
             "center": [0, 1, 0]},
            {"type": "PlayerConstrainsUpdater", "PlayerLeftClamp": -1.2,
             "PlayerRightClamp": 1.2},
        ],
        "children": [
            mesh("WallLeft", "box", "#F5B041", (-2.35, 0.6, 0), (1.3, 1.2, length)),
            mesh("WallRight", "box", "#F5B041", (2.35, 0.6, 0), (1.3, 1.2, length)),
        ],
    }

# ---- tutorial -----------------------------------------------------------------------------------

def focus_point():
    # A point of the track the tutorial points at (shown on level 2 only): placed beside the
    # object it explains, with its distances (squared units), offset and hint patched in.
    return {
        "name": "FocusPoint",
        "components": [{"type": "FocusOnObject", "DistanceToActive": 400.0,
                        "DistanceToDeactive": 36.0, "Offset": [0, 1, 0], "Title": ""}],
    }

# ---- levels -------------------------------------------------------------------------------------

def main(argv=None):
    write = datafiles.json_writer(datafiles.parse_args(argv, __doc__).out)
    write("prefabs/runner.json", runner())
    write("prefabs/camera_rig.json", camera_rig())
    write("prefabs/fx/hit_wall.json", burst("HitWallFx", "#FFFFFF", "#FFD54F", 16, 2.5, 0.18))
    write("prefabs/fx/bounce.json", burst("BounceFx", "#81D4FA", "#FFFFFF", 20, 3.0, 0.15))
    write("prefabs/food/eat_fx_fast.json",
          burst("EatFxFast", "#FFD54F", "#FF7043", 18, 3.0, 0.16, gravity=0.5))
    write("prefabs/food/eat_fx_veg.json",
          burst("EatFxVeg", "#AED581", "#2E7D32", 18, 3.0, 0.16, gravity=0.5))
    for name in FOOD:
        write("prefabs/food/%s.json" % name, food(name))
    write("prefabs/gates/gate_pair.json", gate_pair())
    write("prefabs/track/floor_tile.json", floor_tile())
    write("prefabs/track/narrower.json", narrower())
    write("prefabs/ui/focus_point.json", focus_point())


if __name__ == "__main__":
    main()
