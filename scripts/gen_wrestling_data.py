#!/usr/bin/env python3
"""Writes the wrestling bout's designer data: both wrestlers' bout animation sets, the card
templates and their effects, the ring, the enemy, and the card gates (the wrestling levels are
described under design/levels/).

Run from anywhere: python3 scripts/gen_wrestling_data.py. The output is committed; edit the tables
below and run it again rather than editing the JSON by hand. --out DIR writes the data into
another folder (default data/); scripts/gen_data.py runs every generator and checks the output
against the committed files.

Moves: combo k attacks with Combo_k_Attack and is received with Combo_k_Receive. Every receiving
clip of the enemy lasts RECEIVE_MARGIN longer than the runner's attacking clip of the same combo,
so that the enemy's end-of-move death test comes after the runner's hit (the loader refuses a
pair of sets that breaks this).
"""
import math
import os
import sys

sys.dont_write_bytecode = True  # keep scripts/ free of caches
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import datafiles  # noqa: E402
from data_builders import TILE_LENGTH, image, mesh, rect  # noqa: E402

RECEIVE_MARGIN = 0.15


# ---- the moves ------------------------------------------------------------------------------
# k: (caption, kind, attack length, rank, sprite, colour). Kinds pick the attack and the
# matching receive: a strike is answered by being struck, a slam by being slammed, a throw by
# being thrown.
MOVES = {
    1: ("Jab", "strike", 1.0, "Normal", "ui/hand", "#F5C542"),
    2: ("Uppercut", "uppercut", 1.1, "Normal", "ui/arrow_up", "#F08A3C"),
    3: ("Body Slam", "slam", 1.4, "Rare", "ui/arrow_down", "#3C8CF0"),
    4: ("Suplex", "throw", 1.6, "Legendary", "ui/star", "#FFD700"),
    5: ("Drop Kick", "kick", 1.2, "Rare", "ui/arrow_right", "#4CC46A"),
    6: ("Clothesline", "lariat", 1.2, "Rare", "ui/arrow_left", "#00B8D4"),
    7: ("Headbutt", "headbutt", 1.0, "Normal", "ui/circle", "#E04848"),
    8: ("Piledriver", "slam", 1.6, "Legendary", "ui/flame", "#FF5A1F"),
    9: ("Hip Toss", "throw", 1.3, "Normal", "ui/arrow_left", "#9B5CE0"),
    10: ("Belly Bump", "bump", 1.1, "Normal", "ui/heart", "#FF7FB0"),
    11: ("Roundhouse", "kick", 1.2, "Rare", "ui/circle", "#26A69A"),
    12: ("Elbow Drop", "slam", 1.4, "Rare", "ui/arrow_down", "#8D6E63"),
    13: ("Giant Swing", "throw", 1.7, "Legendary", "ui/star", "#E040FB"),
    14: ("Butt Bomb", "bump", 1.5, "Legendary", "ui/heart", "#FFAB00"),
}
# The catalogue order: dealing draws from its first ten entries.
CATALOGUE = [1, 3, 2, 4, 7, 5, 9, 8, 10, 6, 12, 11, 13, 14]


def key(t, rot, pos=None):
    k = {"time": round(t, 3), "rotation": [round(v, 1) for v in rot]}
    if pos is not None:
        k["position"] = [round(v, 3) for v in pos]
    return k


def track(length, frames):
    """frames: [(fraction of the clip, rotation)]"""
    return [key(f * length, r) for f, r in frames]


def root(length, frames):
    return [key(f * length, (0, 0, 0), p) for f, p in frames]


def idle():
    return {"name": "Idle", "length": 2.0, "loop": True, "bones": {
        "Chest": [key(0, (0, 0, 0)), key(1, (4, 0, 0)), key(2, (0, 0, 0))],
        "UpperArm.L": [key(0, (-20, 0, -40)), key(1, (-25, 0, -45)), key(2, (-20, 0, -40))],
        "UpperArm.R": [key(0, (-20, 0, 40)), key(1, (-25, 0, 45)), key(2, (-20, 0, 40))],
        "LowerArm.L": [key(0, (-70, 0, 0)), key(2, (-70, 0, 0))],
        "LowerArm.R": [key(0, (-70, 0, 0)), key(2, (-70, 0, 0))],
        "UpperLeg.L": [key(0, (-10, 0, -8)), key(2, (-10, 0, -8))],
        "UpperLeg.R": [key(0, (-10, 0, 8)), key(2, (-10, 0, 8))],
        "LowerLeg.L": [key(0, (15, 0, 0)), key(2, (15, 0, 0))],
        "LowerLeg.R": [key(0, (15, 0, 0)), key(2, (15, 0, 0))],
    }}


def front_flip():
    L = 1.0
    return {"name": "FrontFlip", "length": L, "loop": False, "bones": {
        "Hips": track(L, [(0, (0, 0, 0)), (0.25, (90, 0, 0)), (0.5, (180, 0, 0)),
                          (0.75, (270, 0, 0)), (1, (360, 0, 0))]),
        "UpperLeg.L": track(L, [(0, (0, 0, 0)), (0.2, (-100, 0, 0)), (0.8, (-100, 0, 0)),
                                (1, (0, 0, 0))]),
        "UpperLeg.R": track(L, [(0, (0, 0, 0)), (0.2, (-100, 0, 0)), (0.8, (-100, 0, 0)),
                                (1, (0, 0, 0))]),
        "LowerLeg.L": track(L, [(0, (0, 0, 0)), (0.2, (120, 0, 0)), (0.8, (120, 0, 0)),
                                (1, (0, 0, 0))]),
        "LowerLeg.R": track(L, [(0, (0, 0, 0)), (0.2, (120, 0, 0)), (0.8, (120, 0, 0)),
                                (1, (0, 0, 0))]),
        "UpperArm.L": track(L, [(0, (0, 0, -30)), (0.2, (-150, 0, 0)), (1, (0, 0, -30))]),
        "UpperArm.R": track(L, [(0, (0, 0, 30)), (0.2, (-150, 0, 0)), (1, (0, 0, 30))]),
    }}


def attack(kind, L, heavy):
    """The attacker's move, facing its opponent (+Z)."""
    a = 1.25 if heavy else 1.0  # the enemy swings wider
    if kind in ("strike", "uppercut", "headbutt"):
        arm_hit = (-150 * a, 0, 0) if kind == "uppercut" else (-90, 0, 0)
        bones = {
            "Chest": track(L, [(0, (0, 0, 0)), (0.35, (0, -35 * a, 0)), (0.55, (10, 30 * a, 0)),
                               (1, (0, 0, 0))]),
            "UpperArm.R": track(L, [(0, (-20, 0, 40)), (0.35, (-40, 0, 50)), (0.55, arm_hit),
                                    (1, (-20, 0, 40))]),
            "LowerArm.R": track(L, [(0, (-70, 0, 0)), (0.35, (-120, 0, 0)), (0.55, (0, 0, 0)),
                                    (1, (-70, 0, 0))]),
        }
        if kind == "headbutt":
            bones = {
                "Spine": track(L, [(0, (0, 0, 0)), (0.35, (-25 * a, 0, 0)), (0.55, (35 * a, 0, 0)),
                                   (1, (0, 0, 0))]),
                "Head": track(L, [(0, (0, 0, 0)), (0.35, (-20, 0, 0)), (0.55, (30, 0, 0)),
                                  (1, (0, 0, 0))]),
            }
        bones["Root"] = root(L, [(0, (0, 0, 0)), (0.55, (0, 0, 0.35)), (1, (0, 0, 0))])
        return bones
    if kind == "slam":  # both arms up, a hop, and everything comes crashing down
        return {
            "UpperArm.L": track(L, [(0, (-20, 0, -40)), (0.4, (-170, 0, -10)), (0.6, (-60, 0, -10)),
                                    (1, (-20, 0, -40))]),
            "UpperArm.R": track(L, [(0, (-20, 0, 40)), (0.4, (-170, 0, 10)), (0.6, (-60, 0, 10)),
                                    (1, (-20, 0, 40))]),
            "Spine": track(L, [(0, (0, 0, 0)), (0.4, (-20, 0, 0)), (0.6, (45 * a, 0, 0)),
                               (0.85, (30, 0, 0)), (1, (0, 0, 0))]),
            "UpperLeg.L": track(L, [(0, (0, 0, 0)), (0.6, (-40, 0, 0)), (1, (0, 0, 0))]),
            "LowerLeg.L": track(L, [(0, (0, 0, 0)), (0.6, (60, 0, 0)), (1, (0, 0, 0))]),
            "Root": root(L, [(0, (0, 0, 0)), (0.4, (0, 0.8 * a, 0.3)), (0.6, (0, 0, 0.6)),
                             (1, (0, 0, 0))]),
        }
    if kind == "throw":  # grab, heave over the shoulder, turn away
        return {
            "UpperArm.L": track(L, [(0, (-20, 0, -40)), (0.25, (-80, 0, -10)), (0.6, (-170, 0, 0)),
                                    (1, (-20, 0, -40))]),
            "UpperArm.R": track(L, [(0, (-20, 0, 40)), (0.25, (-80, 0, 10)), (0.6, (-170, 0, 0)),
                                    (1, (-20, 0, 40))]),
            "Spine": track(L, [(0, (0, 0, 0)), (0.25, (25, 0, 0)), (0.6, (-40 * a, 0, 0)),
                               (1, (0, 0, 0))]),
            "Hips": track(L, [(0, (0, 0, 0)), (0.3, (0, 30, 0)), (0.6, (0, 150 * a, 0)),
                              (0.8, (0, 90, 0)), (1, (0, 0, 0))]),
            "Root": root(L, [(0, (0, 0, 0)), (0.25, (0, 0, 0.5)), (1, (0, 0, 0))]),
        }
    if kind in ("kick", "lariat"):
        if kind == "kick":
            bones = {
                "UpperLeg.R": track(L, [(0, (0, 0, 0)), (0.3, (30, 0, 0)), (0.5, (-100 * a, 0, 0)),
                                        (1, (0, 0, 0))]),
                "LowerLeg.R": track(L, [(0, (0, 0, 0)), (0.3, (90, 0, 0)), (0.5, (0, 0, 0)),
                                        (1, (0, 0, 0))]),
                "Hips": track(L, [(0, (0, 0, 0)), (0.5, (-25, 0, 0)), (1, (0, 0, 0))]),
            }
        else:
            bones = {
                "UpperArm.R": track(L, [(0, (-20, 0, 40)), (0.3, (0, 0, 90)), (0.6, (-90, 0, 0)),
                                        (1, (-20, 0, 40))]),
                "LowerArm.R": track(L, [(0, (-70, 0, 0)), (0.3, (0, 0, 0)), (1, (-70, 0, 0))]),
                "Hips": track(L, [(0, (0, 0, 0)), (0.3, (0, 40, 0)), (0.6, (0, -60 * a, 0)),
                                  (1, (0, 0, 0))]),
            }
        bones["Root"] = root(L, [(0, (0, 0, 0)), (0.5, (0, 0.25, 0.9)), (1, (0, 0, 0))])
        return bones
    # bump: belly (or bottom) first into the opponent
    return {
        "Spine": track(L, [(0, (0, 0, 0)), (0.35, (-30 * a, 0, 0)), (0.55, (-10, 0, 0)),
                           (1, (0, 0, 0))]),
        "UpperArm.L": track(L, [(0, (-20, 0, -40)), (0.45, (0, 0, -80)), (1, (-20, 0, -40))]),
        "UpperArm.R": track(L, [(0, (-20, 0, 40)), (0.45, (0, 0, 80)), (1, (-20, 0, 40))]),
        "Root": root(L, [(0, (0, 0, 0)), (0.35, (0, 0.2, -0.2)), (0.55, (0, 0, 0.8)),
                         (1, (0, 0, 0))]),
    }


def receive(kind, L):
    """The receiver's move: struck, slammed or thrown. It ends knocked down or staggered; the
    blend back to Idle is the getting up."""
    if kind in ("strike", "uppercut", "headbutt", "bump"):
        back = 0.9 if kind == "bump" else 0.5
        return {
            "Head": track(L, [(0, (0, 0, 0)), (0.55, (-35, 0, 0)), (0.7, (-20, 0, 10)),
                              (1, (0, 0, 0))]),
            "Chest": track(L, [(0, (0, 0, 0)), (0.55, (-25, 0, 0)), (1, (-5, 0, 0))]),
            "UpperArm.L": track(L, [(0, (-20, 0, -40)), (0.55, (20, 0, -80)), (1, (-20, 0, -40))]),
            "UpperArm.R": track(L, [(0, (-20, 0, 40)), (0.55, (20, 0, 80)), (1, (-20, 0, 40))]),
            "Root": root(L, [(0, (0, 0, 0)), (0.55, (0, 0, 0)), (0.8, (0, 0, -back)),
                             (1, (0, 0, -back))]),
        }
    if kind == "slam":  # lifted, then flat on the back
        return {
            "Hips": track(L, [(0, (0, 0, 0)), (0.4, (-30, 0, 0)), (0.6, (-90, 0, 0)),
                              (1, (-90, 0, 0))]),
            "UpperArm.L": track(L, [(0, (-20, 0, -40)), (0.6, (0, 0, -90)), (1, (0, 0, -90))]),
            "UpperArm.R": track(L, [(0, (-20, 0, 40)), (0.6, (0, 0, 90)), (1, (0, 0, 90))]),
            "UpperLeg.L": track(L, [(0, (0, 0, 0)), (0.6, (-30, 0, -10)), (1, (-20, 0, -10))]),
            "UpperLeg.R": track(L, [(0, (0, 0, 0)), (0.6, (-30, 0, 10)), (1, (-20, 0, 10))]),
            "Root": root(L, [(0, (0, 0, 0)), (0.4, (0, 0.9, 0)), (0.6, (0, -0.75, -0.4)),
                             (0.7, (0, -0.6, -0.45)), (1, (0, -0.75, -0.5))]),
        }
    if kind == "throw":  # thrown over: a flip through the air, landing face down
        return {
            "Hips": track(L, [(0, (0, 0, 0)), (0.3, (-20, 0, 0)), (0.45, (-100, 0, 0)),
                              (0.6, (-190, 0, 0)), (0.75, (-270, 0, 0)), (1, (-270, 0, 0))]),
            "UpperArm.L": track(L, [(0, (-20, 0, -40)), (0.45, (-160, 0, 0)), (1, (-170, 0, -20))]),
            "UpperArm.R": track(L, [(0, (-20, 0, 40)), (0.45, (-160, 0, 0)), (1, (-170, 0, 20))]),
            "Root": root(L, [(0, (0, 0, 0)), (0.3, (0, 0.3, 0.2)), (0.55, (0, 1.8, -0.8)),
                             (0.75, (0, -0.75, -2.0)), (1, (0, -0.75, -2.1))]),
        }
    # kick or lariat: knocked off the feet backwards
    return {
        "Hips": track(L, [(0, (0, 0, 0)), (0.5, (-20, 0, 0)), (0.75, (-90, 0, 0)),
                          (1, (-90, 0, 0))]),
        "Head": track(L, [(0, (0, 0, 0)), (0.5, (-30, 0, 0)), (1, (-10, 0, 0))]),
        "UpperLeg.L": track(L, [(0, (0, 0, 0)), (0.75, (-60, 0, 0)), (1, (-20, 0, 0))]),
        "UpperLeg.R": track(L, [(0, (0, 0, 0)), (0.75, (-70, 0, 0)), (1, (-20, 0, 0))]),
        "Root": root(L, [(0, (0, 0, 0)), (0.5, (0, 0.4, -0.6)), (0.75, (0, -0.75, -1.5)),
                         (1, (0, -0.75, -1.6))]),
    }


def bout_set(name, heavy):
    """A wrestler's bout animation set: a trigger, a state and a clip for every move."""
    clips = [idle(), front_flip()]
    for k, (_, kind, L, *_rest) in MOVES.items():
        attack_len = L + (0.05 if heavy else 0.0)
        # The receive outlasts the other side's attack: the enemy's receive beats the runner's
        # attack by RECEIVE_MARGIN, and the runner's receive the enemy's slightly longer one.
        receive_len = L + RECEIVE_MARGIN + (0.0 if heavy else 0.05)
        clips.append({"name": "Combo_%d_Attack" % k, "length": round(attack_len, 3),
                      "loop": False, "bones": attack(kind, attack_len, heavy)})
        clips.append({"name": "Combo_%d_Receive" % k, "length": round(receive_len, 3),
                      "loop": False, "bones": receive(kind, receive_len)})
    moves = [c["name"] for c in clips]
    return {
        "name": name,
        "comment": "Generated by scripts/gen_wrestling_data.py.",
        "parameters": [{"name": m, "type": "trigger"} for m in moves],
        "entry": "Idle",
        "states": [{"name": m, "clip": m, "speed": 1, "loop": m == "Idle"} for m in moves],
        "transitions": [{"trigger": m, "to": m, "canTransitionToSelf": True,
                         "blend": 0.35 if m == "Idle" else 0.1} for m in moves],
        "clips": clips,
    }


# ---- interface: cards and their effects ------------------------------------------------------
RANKS = ["Normal", "Rare", "Legendary"]
RANK_FRAME = {"Normal": "#E8EEF5", "Rare": "#B48CFF", "Legendary": "#FFC83D"}
RANK_EDGE = {"Normal": "#8A9BB0", "Rare": "#6A3FD0", "Legendary": "#E07B00"}


def card_template(rank):
    # Sized in card units: the hand places cards at scale 120.
    return {"name": "Card_" + rank, "components": [
        rect((2.6, 3.5)),
        image(RANK_EDGE[rank], "ui/rounded", raycast=True),
        {"type": "Button", "interactable": False, "targetGraphic": ".:Image"},
        {"type": "CardData", "ComboImage": "Face:Image", "ComboTitle": "Title:Text"}],
        "children": [
            {"name": "Inner", "components": [rect((2.36, 3.26)),
                                             image(RANK_FRAME[rank], "ui/rounded")]},
            {"name": "Face", "components": [rect((1.7, 1.7), (0, 0.35)),
                                            image("#FFFFFF", sprite="ui/star")]},
            {"name": "Title", "components": [rect((2.3, 0.6), (0, -1.15)),
                                             {"type": "Text", "text": "", "fontSize": 0.34,
                                              "color": "#2B2B3A", "raycastTarget": False}]},
            {"name": "Rank", "components": [rect((2.3, 0.4), (0, 1.45)),
                                            {"type": "Text", "text": rank.upper(),
                                             "fontSize": 0.22, "color": RANK_EDGE[rank],
                                             "raycastTarget": False}]},
        ]}


def burst(name, color, pieces, radius, size, sprite, duration):
    children = []
    for i in range(pieces):
        a = 2 * math.pi * i / pieces
        children.append({"name": "Piece_%02d" % i, "components": [
            rect((size, size), (round(radius * math.cos(a), 1), round(radius * math.sin(a), 1))),
            image(color, sprite=sprite)]})
    return {"name": name, "components": [rect((10, 10)),
                                         {"type": "CardBurst", "Duration": duration,
                                          "Spin": 270}], "children": children}


# ---- the ring, the enemy, the gates -----------------------------------------------------------
def enemy(color, name="Enemy"):
    """A wrestler; `name` is its path from the root of the file it is written in."""
    return {"name": name, "components": [
        {"type": "WrestlingEnemy", "_Anim": name + "/Body:Animator", "AnimAvatar": ""}],
        "children": [
            {"name": "Body", "components": [
                {"type": "Animator", "controller": "animations/wrestling_enemy"},
                {"type": "SkinnedMeshRenderer", "mesh": "character",
                 "material": {"name": "enemy_skin", "color": color},
                 "blendShapeWeights": [60, 0]}]},
            mesh("Shadow", "cylinder", [0, 0, 0, 0.3], (0, 0.02, 0), (1.0, 0.01, 0.7),
                 transparent=True)]}


def catalogue():
    out = []
    for k in CATALOGUE:
        title, _, _, rank, sprite, color = MOVES[k]
        out.append({"ComboImage": {"sprite": sprite, "color": color, "title": title},
                    "CardCombo": "Combo_%d_Attack" % k, "ComboRank": rank})
    return out


RING_FLOOR = 0.6
RING_SIZE = 7.0


def ring():
    post = lambda n, x, z: mesh(n, "cylinder", "#D0D4DC", (x, RING_FLOOR + 0.8, z),
                                (0.25, 1.6, 0.25))
    rope = lambda n, y, pos, scale, color: mesh(n, "box", color, pos, scale)
    h = RING_SIZE / 2
    c = 3.0 + h  # the ring's centre, along the track
    ropes = []
    for i, (y, color) in enumerate([(1.1, "#E53935"), (1.6, "#FFFFFF"), (2.1, "#1E88E5")]):
        ropes += [rope("RopeL%d" % i, y, (-h, RING_FLOOR + y, c), (0.06, 0.06, RING_SIZE), color),
                  rope("RopeR%d" % i, y, (h, RING_FLOOR + y, c), (0.06, 0.06, RING_SIZE), color),
                  rope("RopeB%d" % i, y, (0, RING_FLOOR + y, c + h), (RING_SIZE, 0.06, 0.06),
                       color)]
    landing_fx = {"name": "LandingFx", "position": [0, RING_FLOOR + 0.1, c - 0.9], "components": [
        {"type": "ParticleSystem", "playOnAwake": False, "loop": False, "duration": 0.4,
         "rate": 0, "burstCount": 36, "lifetime": 0.7, "startSpeed": 4.0, "startSize": 0.25,
         "endSize": 0.05, "startColor": "#FFFFFF", "endColor": "#C8B89A", "radius": 0.5,
         "gravity": 0.4}]}
    enemy_obj = enemy("#7E57C2")
    enemy_obj["position"] = [0, RING_FLOOR, c + 0.9]
    enemy_obj["rotation"] = [0, 180, 0]
    return {"name": "Ring", "components": [
        {"type": "WrestlingLevelManager",
         "EnemyInRing": "Enemy:WrestlingEnemy",
         "PlayerAnimController": "animations/wrestling",
         "PlayerAnimAvatar": "",
         "LandingPoint": "LandingPoint",
         "LandingFx": "LandingFx:ParticleSystem",
         "AllCards": catalogue(),
         "CardPrefabs": ["@prefabs/wrestling/card_%s:Button" % r.lower() for r in RANKS],
         "PortalFx": ["@prefabs/wrestling/fx_portal_%s" % r.lower() for r in RANKS],
         "BuffFx": ["@prefabs/wrestling/fx_buff_%s" % r.lower() for r in RANKS],
         "FireworksFx": ["@prefabs/wrestling/fx_fireworks_%s" % r.lower() for r in RANKS],
         "CamPoints": ["CamPoint"],
         "ResetPoint": "CamPoint"}],
        "children": [
            {"name": "WrestlingFinsh", "tag": "WrestlingFinsh", "position": [0, 0, 0],
             "components": [{"type": "BoxCollider", "isTrigger": True, "size": [6.0, 3, 0.5],
                             "center": [0, 1.5, 0]}]},
            mesh("Apron", "box", "#37474F", (0, RING_FLOOR / 2, c),
                 (RING_SIZE + 0.6, RING_FLOOR, RING_SIZE + 0.6)),
            mesh("Canvas", "box", "#ECEFF1", (0, RING_FLOOR + 0.01, c),
                 (RING_SIZE, 0.04, RING_SIZE)),
            mesh("Logo", "cylinder", "#FFC83D", (0, RING_FLOOR + 0.03, c), (2.4, 0.01, 2.4)),
            post("PostFL", -h, c - h), post("PostFR", h, c - h), post("PostBL", -h, c + h),
            post("PostBR", h, c + h),
        ] + ropes + [
            {"name": "LandingPoint", "position": [0, RING_FLOOR, c - 0.9]},
            landing_fx,
            enemy_obj,
            # The bout's camera: from the front, a little to the right and inside the line of
            # the front right post (which would stand in the picture), the two wrestlers in the
            # upper middle of the picture, clear of the hand at the bottom.
            {"name": "CamPoint", "position": [3.0, 4.0, c - 5.8], "rotation": [26, -27, 0]},
        ]}


def card_gate(kind):
    """Two side-by-side panes with a card picture each. `Animation` gates carry a keeper."""
    def side(n, x, color):
        return [mesh(n + "Glass", "box", color, (x, 1.3, 0), (2.9, 2.6, 0.08),
                     transparent=True),
                mesh(n + "Picture", "box", "#FFFFFF", (x, 1.55, -0.07), (1.5, 1.5, 0.04)),
                {"name": n + "Title", "position": [x, 0.45, -0.1], "rotation": [0, 180, 0],
                 "components": [{"type": "TextMesh", "text": "", "size": 0.32,
                                 "color": "#FFFFFF"}]}]
    gate = {"type": "WrestlingGate", "_GreenGlass": "LeftGlass:MeshRenderer",
            "_RedGlass": "RightGlass:MeshRenderer", "GateType": kind,
            "LeftGateImage": "LeftPicture:MeshRenderer",
            "RightGateImage": "RightPicture:MeshRenderer",
            "LeftGateTitle": "LeftTitle:TextMesh", "RightGateTitle": "RightTitle:TextMesh",
            "LeftGateCombos": "Combo_1_Attack", "RightGateCombos": "Combo_2_Attack"}
    tint = [0.95, 0.75, 0.2, 0.4] if kind == "Card" else [0.95, 0.35, 0.3, 0.4]
    children = side("Left", -1.5, tint) + side("Right", 1.5, tint) + [
        mesh("Top", "box", "#FFC83D" if kind == "Card" else "#E53935", (0, 2.7, 0),
             (6.0, 0.2, 0.2))]
    if kind == "Animation":
        keeper = enemy("#546E7A", "Keeper")
        keeper["position"] = [0, 0, 3.4]
        keeper["rotation"] = [0, 180, 0]
        children.append(keeper)
        gate["GateKeeper"] = "Keeper:WrestlingEnemy"
    return {"name": "CardGate" if kind == "Card" else "ComboGate", "components": [
        {"type": "BoxCollider", "isTrigger": True, "size": [6.0, 2.6, 0.6],
         "center": [0, 1.3, 0]}, gate], "children": children}


def main(argv=None):
    write = datafiles.json_writer(datafiles.parse_args(argv, __doc__).out)
    write("animations/wrestling.json", bout_set("wrestling", heavy=False))
    write("animations/wrestling_enemy.json", bout_set("wrestling_enemy", heavy=True))
    for rank in RANKS:
        r = rank.lower()
        write("prefabs/wrestling/card_%s.json" % r, card_template(rank))
        glow = RANK_FRAME[rank]
        write("prefabs/wrestling/fx_portal_%s.json" % r,
              burst("PortalFx", glow, 10, 190, 34, "ui/circle", 0.8))
        write("prefabs/wrestling/fx_buff_%s.json" % r,
              burst("BuffFx", RANK_EDGE[rank], 8, 160, 44, "ui/star", 0.9))
        write("prefabs/wrestling/fx_fireworks_%s.json" % r,
              burst("FireworksFx", glow, 14 + 4 * RANKS.index(rank), 230, 30, "ui/star", 1.6))
    write("prefabs/wrestling/ring.json", ring())
    write("prefabs/wrestling/card_gate.json", card_gate("Card"))
    write("prefabs/wrestling/combo_gate.json", card_gate("Animation"))


if __name__ == "__main__":
    main()
