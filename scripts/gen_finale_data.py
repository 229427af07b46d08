#!/usr/bin/env python3
"""Writes the finale's designer data under data/prefabs/finale/: the finish character with its
ragdoll, one finale per runner type (finale_bum.json jumps, finale_chest.json runs) and the
indoor face-off.

Run from anywhere: python3 scripts/gen_finale_data.py. The output is committed; edit the tables
below and run it again rather than editing the JSON by hand.
--out DIR writes the data into another folder (default data/); scripts/gen_data.py runs every
generator and checks the output against the committed files.

A level uses a finale as one child entry at the end of its track, placed where the finale
zone starts (the "FinishGame" trigger), with its Level component pointing into it:

    {"name": "Finish", "prefab": "prefabs/finale/finale_chest", "position": [0, 0, z]}
    "FinishGame": "Finish/FinishGame", "FinishStart": "Finish/FinishStart",
    "FinishJump": "Finish/FinishJump", "FinishJumpDestination": "Finish/FinishJumpDestination",
    "CameraPositions": ["Finish/CamPose0", "Finish/CamPose1"],
    "Character": "Finish/Character:FinishCharacter", "FinishCharacter_Root": "Finish/Character",
    "HitFx": "Finish/HitFx:ParticleSystem", "Offset": [0, 4.5, -8]

The level's own floor tiles cover the first FINISH_RUN_LENGTH units of the finale (the finish
run); the finale brings the runway the character flies down from there on.
"""
import functools
import math
import sys

sys.dont_write_bytecode = True  # keep scripts/ free of caches
import data_builders  # noqa: E402
import datafiles  # noqa: E402

TILE = data_builders.TILE_LENGTH
WIDTH = data_builders.TRACK_WIDTH
FINISH_RUN_LENGTH = 3.5 * TILE  # the level's tiles past the "FinishGame" trigger (centred tiles)
RUNWAY_LENGTH = 240.0         # flights go up to 200 units, the bounce 20 more, then the slide
RUNWAY_DEPTH = 10.0
RUNWAY_TOP = 0.06  # the multiplier platforms' slabs (scripts/gen_track_dial_data.py)


# The finale's meshes leave the renderer's transparency at its default (opaque).
mesh = functools.partial(data_builders.mesh, transparent=None)


def r3(v):
    return [round(x, 4) for x in v]


# ---- finish character ------------------------------------------------------------------------
#
# A crash-test-dummy figure built from rigid pieces, with the runner's bone names and bind
# layout (so the "finish_character" animations fit it). Each bone: its parent, its joint offset
# from the parent's joint, and on the ragdoll its body mass and collider.

ARM_L = (-1 / math.sqrt(2), -1 / math.sqrt(2), 0.0)  # the arms hang 45 degrees out
ARM_R = (1 / math.sqrt(2), -1 / math.sqrt(2), 0.0)
UPPER_ARM, LOWER_ARM, UPPER_LEG = 0.27, 0.24, 0.41


def along(d, k):
    return tuple(x * k for x in d)


# name: (parent, offset, mass, collider)
BONES = [
    ("Hips", None, (0, 0.92, 0), 3.0, {"type": "SphereCollider", "radius": 0.115,
                                        "center": [0, 0.03, 0]}),
    ("Spine", "Hips", (0, 0.13, 0), None, None),
    ("Chest", "Spine", (0, 0.20, 0), 4.0, {"type": "CapsuleCollider", "radius": 0.17,
                                            "height": 0.46, "direction": 1,
                                            "center": [0, 0.06, 0]}),
    ("Head", "Chest", (0, 0.27, 0), 1.2, {"type": "SphereCollider", "radius": 0.17,
                                           "center": [0, 0.19, 0]}),
    ("UpperArm.L", "Chest", (-0.21, 0.18, 0), 0.6,
     {"type": "SphereCollider", "radius": 0.075, "center": r3(along(ARM_L, 0.135))}),
    ("LowerArm.L", "UpperArm.L", along(ARM_L, UPPER_ARM), 0.5,
     {"type": "SphereCollider", "radius": 0.08, "center": r3(along(ARM_L, 0.15))}),
    ("UpperArm.R", "Chest", (0.21, 0.18, 0), 0.6,
     {"type": "SphereCollider", "radius": 0.075, "center": r3(along(ARM_R, 0.135))}),
    ("LowerArm.R", "UpperArm.R", along(ARM_R, UPPER_ARM), 0.5,
     {"type": "SphereCollider", "radius": 0.08, "center": r3(along(ARM_R, 0.15))}),
    ("UpperLeg.L", "Hips", (-0.10, -0.05, 0), 1.5,
     {"type": "CapsuleCollider", "radius": 0.085, "height": 0.39, "direction": 1,
      "center": [0, -0.21, 0]}),
    ("LowerLeg.L", "UpperLeg.L", (0, -UPPER_LEG, 0), 1.0,
     {"type": "CapsuleCollider", "radius": 0.075, "height": 0.45, "direction": 1,
      "center": [0, -0.235, 0]}),
    ("UpperLeg.R", "Hips", (0.10, -0.05, 0), 1.5,
     {"type": "CapsuleCollider", "radius": 0.085, "height": 0.39, "direction": 1,
      "center": [0, -0.21, 0]}),
    ("LowerLeg.R", "UpperLeg.R", (0, -UPPER_LEG, 0), 1.0,
     {"type": "CapsuleCollider", "radius": 0.075, "height": 0.45, "direction": 1,
      "center": [0, -0.235, 0]}),
]

SHIRT, SHORTS, SKIN, SHOES = "#E74C3C", "#2C3E50", "#F5CBA7", "#F1C40F"

# The pieces drawn on each bone: (name, mesh, colour, position, scale, rotation). Capsule and
# sphere meshes are 1 unit across; a capsule is 2 units long along its Y axis.
SKIN_PIECES = {
    "Hips": [("Pelvis", "sphere", SHORTS, (0, 0.03, 0), (0.25, 0.23, 0.2), None)],
    "Chest": [("Torso", "capsule", SHIRT, (0, 0.06, 0), (0.36, 0.23, 0.27), None),
              ("Belt", "cylinder", SHORTS, (0, -0.15, 0), (0.33, 0.03, 0.25), None)],
    "Head": [("Face", "sphere", SKIN, (0, 0.19, 0), (0.33, 0.34, 0.32), None),
             ("Visor", "box", "#1B2631", (0, 0.22, 0.13), (0.2, 0.07, 0.08), None)],
    "UpperArm.L": [("Sleeve.L", "capsule", SHIRT, r3(along(ARM_L, 0.135)),
                    (0.14, 0.14, 0.14), (0, 0, -45))],
    "LowerArm.L": [("Forearm.L", "capsule", SKIN, r3(along(ARM_L, 0.15)),
                    (0.12, 0.16, 0.12), (0, 0, -45))],
    "UpperArm.R": [("Sleeve.R", "capsule", SHIRT, r3(along(ARM_R, 0.135)),
                    (0.14, 0.14, 0.14), (0, 0, 45))],
    "LowerArm.R": [("Forearm.R", "capsule", SKIN, r3(along(ARM_R, 0.15)),
                    (0.12, 0.16, 0.12), (0, 0, 45))],
    "UpperLeg.L": [("Thigh.L", "capsule", SHORTS, (0, -0.21, 0), (0.17, 0.2, 0.17), None)],
    "LowerLeg.L": [("Shin.L", "capsule", SKIN, (0, -0.2, 0), (0.15, 0.2, 0.15), None),
                   ("Shoe.L", "box", SHOES, (0, -0.42, 0.04), (0.14, 0.08, 0.24), None)],
    "UpperLeg.R": [("Thigh.R", "capsule", SHORTS, (0, -0.21, 0), (0.17, 0.2, 0.17), None)],
    "LowerLeg.R": [("Shin.R", "capsule", SKIN, (0, -0.2, 0), (0.15, 0.2, 0.15), None),
                   ("Shoe.R", "box", SHOES, (0, -0.42, 0.04), (0.14, 0.08, 0.24), None)],
}


# The direction each bone runs in, in its own space (the twist axis of its joint), and how far
# it may swing from its rest pose and twist about it, in degrees.
JOINT_LIMITS = {
    "Chest": ((0, 1, 0), 35, 20), "Head": ((0, 1, 0), 50, 40),
    "UpperArm.L": (ARM_L, 100, 45), "LowerArm.L": (ARM_L, 80, 20),
    "UpperArm.R": (ARM_R, 100, 45), "LowerArm.R": (ARM_R, 80, 20),
    "UpperLeg.L": ((0, -1, 0), 75, 25), "LowerLeg.L": ((0, -1, 0), 75, 10),
    "UpperLeg.R": ((0, -1, 0), 75, 25), "LowerLeg.R": ((0, -1, 0), 75, 10),
}


def joint(connected, connected_anchor, bone):
    """A ball joint at this bone's origin, to the same point of the parent body, with limits
    measured from the rest pose the ragdoll joins in (the model's positions, its own turns)."""
    axis, swing, twist = JOINT_LIMITS[bone]
    return {"type": "CharacterJoint", "connectedBody": connected, "anchor": [0, 0, 0],
            "connectedAnchor": connected_anchor, "autoConfigureConnectedAnchor": False,
            "axis": r3(axis), "swingLimit": swing, "twistLimit": twist}


def bone_tree(ragdoll):
    """The bone tree of the model (ragdoll False) or of the ragdoll; returns the root's children
    and the bone paths below the tree root."""
    nodes, paths = {}, {}
    roots = []
    for name, parent, offset, mass, collider in BONES:
        node = {"name": name, "position": r3(offset), "children": []}
        for piece, mesh_name, color, pos, scale, rot in SKIN_PIECES.get(name, []):
            p = mesh(piece, mesh_name, color, pos, scale, rot)
            if ragdoll:
                p["components"].append({"type": "FixedLocalPose"})
            node["children"].append(p)
        nodes[name] = node
        paths[name] = name if parent is None else paths[parent] + "/" + name
        if parent is None:
            roots.append(node)
        else:
            nodes[parent]["children"].append(node)
    if ragdoll:
        bodies = {}
        for name, parent, offset, mass, collider in BONES:
            if mass is None:
                continue
            node = nodes[name]
            node["layer"] = "Ragdoll"
            node["tag"] = "FlyingCharacter"
            node["components"] = [
                {"type": "Rigidbody", "mass": mass, "drag": 0.1, "angularDrag": 1.5,
                 # The main body stays with the model until the ragdoll takes over.
                 "isKinematic": parent is None},
                dict(collider)]
            # The joint sits at this bone's origin; in the nearest parent body's space it lies
            # at the sum of the offsets from that body down to here.
            up, off = parent, list(offset)
            while up is not None and up not in bodies:
                up_entry = next(b for b in BONES if b[0] == up)
                off = [a + b for a, b in zip(off, up_entry[2])]
                up = up_entry[1]
            if up is not None:
                node["components"].append(joint("Ragdoll/" + paths[up] + ":Rigidbody", r3(off),
                                                name))
            bodies[name] = True
    return roots, paths


def tree_paths(prefix, node):
    out = [prefix]
    for child in node.get("children", []):
        out += tree_paths(prefix + "/" + child["name"], child)
    return out


def finish_character():
    model_bones, _ = bone_tree(False)
    ragdoll_bones, paths = bone_tree(True)
    model = {"name": "Character",
             "components": [{"type": "Animator", "controller": "animations/finish_character"}],
             "children": model_bones}
    ragdoll = {"name": "Ragdoll", "active": False, "children": ragdoll_bones}
    return {
        "name": "FinishCharacter", "tag": "FlyingCharacter",
        "components": [
            {"type": "Rigidbody", "isKinematic": True, "useGravity": False, "mass": 15},
            {"type": "CapsuleCollider", "radius": 0.35, "height": 1.9, "center": [0, 0.95, 0]},
            {"type": "FinishCharacter", "Anim": "Character:Animator",
             "MainCol": ".:CapsuleCollider", "MainRB": ".:Rigidbody",
             "Character": "Character", "Ragdoll": "Ragdoll",
             "CharacterRig": tree_paths("Character", model),
             "RagdollRig": tree_paths("Ragdoll", ragdoll),
             "RagdollMainRB": "Ragdoll/" + paths["Hips"] + ":Rigidbody",
             # Off like a shot, slowing into the landing.
             "curve": {"keys": [[0, 0, 0, 2.4], [1, 1, 0, 0]]}},
        ],
        "children": [model, ragdoll],
    }


# ---- finales -----------------------------------------------------------------------------------


def trigger(name, tag, z, size=(WIDTH, 3, 0.5), extra=None):
    o = {"name": name, "tag": tag, "position": [0, 0, z],
         "components": [{"type": "BoxCollider", "isTrigger": True, "size": list(size),
                         "center": [0, size[1] / 2, 0]}]}
    if extra:
        o["components"] += extra
    return o


def hit_fx(z):
    return {"name": "HitFx", "position": [0, 1.2, z], "components": [
        {"type": "ParticleSystem", "playOnAwake": False, "loop": False, "duration": 0.6,
         "rate": 0, "burstCount": 40, "lifetime": 0.6, "startSpeed": 6.0, "startSize": 0.3,
         "endSize": 0.05, "startColor": "#FFFFFF", "endColor": "#FFB300", "radius": 0.4,
         "gravity": 0.3}]}


def runway():
    """The floor of the flight, from the end of the finish run on, with low side rails."""
    z = FINISH_RUN_LENGTH + RUNWAY_LENGTH / 2
    return {"name": "Runway", "layer": "Ground", "position": [0, 0, z],
            # Deep, so that a ragdoll part pressed into it always comes out on top; its top is
            # the top of the multiplier platforms' slabs lying on the surface, so that the
            # ragdoll lands on them rather than sinking into them.
            "components": [{"type": "BoxCollider", "size": [WIDTH, RUNWAY_DEPTH, RUNWAY_LENGTH],
                            "center": [0, RUNWAY_TOP - RUNWAY_DEPTH / 2, 0]}],
            "children": [
                mesh("Surface", "box", "#5D8AA8", (0, -0.5, 0), (WIDTH, 1, RUNWAY_LENGTH)),
                mesh("RailLeft", "box", "#ECF0F1", (-WIDTH / 2 - 0.1, 0.15, 0),
                     (0.2, 0.3, RUNWAY_LENGTH)),
                mesh("RailRight", "box", "#ECF0F1", (WIDTH / 2 + 0.1, 0.15, 0),
                     (0.2, 0.3, RUNWAY_LENGTH)),
            ]}


# Per runner type, along the finale (0 = the "FinishGame" trigger): where the slow run ends,
# where the runner lands or stops, where the character stands, and the two camera poses of the
# jump (pose 1 is reached at 20 units per second, keeping pose 0's rotation).
FINALES = {
    # Bum: a 4-unit jump 7.5 high, landing back first against the character.
    "bum": {"jump": 11.0, "destination": 15.0, "character": 16.0,
            # Off to the side and level with the top of the jump, so that it all stays in view.
            "pose0": ((10.0, 5.0, 3.0), (2, -42, 0)), "pose1": ((8.5, 4.5, 6.0), (2, -42, 0))},
    # Chest: 3 units in 1.5 s, then the last 2 in 0.5 s, chest first into the character.
    "chest": {"jump": 11.0, "destination": 16.0, "character": 17.0,
              "pose0": ((5.0, 2.8, 9.0), (10, -40, 0)), "pose1": ((4.5, 3.0, 12.0), (10, -40, 0))},
}


def finale(kind):
    f = FINALES[kind]
    (p0, r0), (p1, r1) = f["pose0"], f["pose1"]
    return {
        "name": "Finale_" + kind.capitalize(),
        "children": [
            trigger("FinishLine", "Untagged", -2.0, extra=[{"type": "FinishLine"}]),
            trigger("FinishGame", "FinishGame", 0.0),
            {"name": "FinishStart", "position": [0, 0, 2.0]},
            trigger("FinishJump", "FinishJump", f["jump"]),
            {"name": "FinishJumpDestination", "position": [0, 0, f["destination"]]},
            {"name": "CamPose0", "position": list(p0), "rotation": list(r0)},
            {"name": "CamPose1", "position": list(p1), "rotation": list(r1)},
            # Faces the runner; flies away along +Z.
            {"name": "Character", "prefab": "prefabs/finale/finish_character",
             "position": [0, 0, f["character"]], "rotation": [0, 180, 0]},
            hit_fx(f["destination"] + 0.5),
            # Where the multiplier track starts: under the character's take-off.
            {"name": "MultiplierStart", "position": [0, 0, f["character"]]},
            # The multiplier track (scripts/gen_track_dial_data.py) builds itself from there.
            {"name": "MultiplierTrack", "prefab": "prefabs/finale/multiplier_track",
             "components": [{"type": "MultiplierManager",
                             "_StartingMultiplier": "MultiplierStart"}]},
            runway(),
        ],
    }


# ---- indoor face-off ---------------------------------------------------------------------------


def figure(name, x, color):
    """A figure facing the other one, with a label over its head that reads its fat (turned
    back to face the camera)."""
    turn = 90 if x < 0 else -90
    return {"name": name, "position": [x, 0, 0], "rotation": [0, turn, 0],
            "components": [{"type": "SkinnedMeshRenderer", "mesh": "character",
                            "material": {"name": name.lower() + "_body", "color": color}}],
            "children": [{"name": "FatLabel", "position": [0, 2.25, 0], "rotation": [0, -turn, 0],
                          "components": [{"type": "TextMesh", "text": "", "size": 0.09,
                                          "color": "#FFFFFF"}]}]}


def indoor_faceoff():
    """A trigger across the track that stops the runner and turns the scene into an indoor
    stage where its figure faces an opponent sized by the runner's fat."""
    room = {"name": "Indoor", "active": False, "position": [0, 0, 6], "children": [
        mesh("Floor", "box", "#8E6E53", (0, -0.05, 0), (12, 0.1, 12)),
        mesh("BackWall", "box", "#D5C4A1", (0, 3, 6), (12, 6, 0.2)),
        mesh("LeftWall", "box", "#C9B48F", (-6, 3, 0), (0.2, 6, 12)),
        mesh("RightWall", "box", "#C9B48F", (6, 3, 0), (0.2, 6, 12)),
        mesh("Spotlight", "cylinder", "#FFF3C4", (0, 5.8, 0), (1.2, 0.05, 1.2)),
        {"name": "Stage", "position": [0, 0, 0], "children": [
            figure("PlayerFigure", -0.35, "#F08A3C"),
            figure("EnemyFigure", 0.35, "#5D6D7E")]},
    ]}
    outdoor = {"name": "Outdoor", "children": [
        mesh("Arch", "box", "#ECEFF1", (0, 3.2, 0), (WIDTH + 0.4, 0.3, 0.3)),
        mesh("PostLeft", "box", "#ECEFF1", (-WIDTH / 2 - 0.2, 1.6, 0), (0.3, 3.2, 0.3)),
        mesh("PostRight", "box", "#ECEFF1", (WIDTH / 2 + 0.2, 1.6, 0), (0.3, 3.2, 0.3)),
    ]}
    return {
        "name": "IndoorFaceOff",
        "components": [
            {"type": "BoxCollider", "isTrigger": True, "size": [WIDTH, 3, 0.5],
             "center": [0, 1.5, 0]},
            {"type": "EndingManager", "_CamPoint": "CamPoint", "Indoor": "Indoor",
             "Outdoor": "Outdoor", "Player": "Indoor/Stage/PlayerFigure",
             "Enemy": "Indoor/Stage/EnemyFigure",
             "Player_Mesh": "Indoor/Stage/PlayerFigure:SkinnedMeshRenderer",
             "Enemy_Mesh": "Indoor/Stage/EnemyFigure:SkinnedMeshRenderer",
             "FogColor": "#2B1D14", "FogArea": [6, 30],
             "Player_FatText": "Indoor/Stage/PlayerFigure/FatLabel:TextMesh",
             "Enemy_FatText": "Indoor/Stage/EnemyFigure/FatLabel:TextMesh"},
            # The verdict a moment after the stage is shown: a runner of fat 60 or more
            # outweighs the opponent (a level may patch FatToWin).
            {"type": "FaceOffOutcome", "Delay": 2.5, "FatToWin": 60},
        ],
        "children": [
            {"name": "CamPoint", "position": [0, 1.8, 2.2], "rotation": [8, 0, 0]},
            outdoor, room,
        ],
    }


def main(argv=None):
    write = datafiles.json_writer(datafiles.parse_args(argv, __doc__).out)
    write("prefabs/finale/finish_character.json", finish_character())
    write("prefabs/finale/finale_bum.json", finale("bum"))
    write("prefabs/finale/finale_chest.json", finale("chest"))
    write("prefabs/finale/indoor_faceoff.json", indoor_faceoff())


if __name__ == "__main__":
    main()
