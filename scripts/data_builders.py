"""The pieces the designer-data generators (scripts/gen_*_data.py) build their JSON from: the
track's measures and the objects and components that several generators write alike.

Each builder returns a fresh dict, with its keys in the order the committed files have them.
"""
import os
import re

import datafiles

# ---- the track's measures --------------------------------------------------------------------
TILE_SOURCE = os.path.join("src", "game", "track", "platform_creator.h")


def _cpp_constant(rel, name):
    """The value of `static constexpr float NAME = V;` in the C++ file REL: the game's own
    figure, so the data cannot drift from the code that lays the tiles out."""
    with open(os.path.join(datafiles.REPO, rel)) as f:
        m = re.search(r"\b%s\s*=\s*([0-9.]+)f?\s*;" % name, f.read())
    if not m:
        raise SystemExit("data_builders: %s: no constant %s" % (rel, name))
    return float(m.group(1))


TILE_LENGTH = _cpp_constant(TILE_SOURCE, "kTileLength")  # a floor tile, along +Z
TRACK_WIDTH = 6.0    # walkable width of a tile


# ---- scene objects ---------------------------------------------------------------------------
def mesh(name, mesh_name, color, position=(0, 0, 0), scale=(1, 1, 1), rotation=None,
         transparent=False, material=None, cast_shadows=None):
    """An object drawn with one of the built-in meshes. `transparent` is written as given
    (None leaves it out, as do `material` and `cast_shadows`)."""
    renderer = {"type": "MeshRenderer", "mesh": mesh_name, "color": color}
    if material is not None:
        renderer["material"] = material
    if transparent is not None:
        renderer["transparent"] = transparent
    if cast_shadows is not None:
        renderer["castShadows"] = cast_shadows
    o = {"name": name, "position": list(position), "scale": list(scale),
         "components": [renderer]}
    if rotation:
        o["rotation"] = list(rotation)
    return o


def box(size, center=(0, 0, 0), trigger=False):
    """A box collider (a trigger volume when `trigger`)."""
    return {"type": "BoxCollider", "isTrigger": trigger, "size": list(size),
            "center": list(center)}


# ---- interface objects -----------------------------------------------------------------------
def obj(name, components, children=None, active=True):
    """An interface object; `children` and an inactive start are written only when given."""
    o = {"name": name, "components": components}
    if children:
        o["children"] = children
    if not active:
        o["active"] = False
    return o


def rect(size, pos=(0, 0), anchor=(0.5, 0.5), pivot=None):
    """A rect transform anchored at one point of its parent."""
    r = {"type": "RectTransform", "anchorMin": list(anchor), "anchorMax": list(anchor),
         "sizeDelta": list(size), "anchoredPosition": list(pos)}
    if pivot:
        r["pivot"] = list(pivot)
    return r


def stretch():
    """A rect transform that fills its parent."""
    return {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
            "sizeDelta": [0, 0], "anchoredPosition": [0, 0]}


def text(value, size, color="#FFFFFF", align="MiddleCenter"):
    """A label that lets touches through."""
    return {"type": "Text", "text": value, "fontSize": size, "color": color, "alignment": align,
            "raycastTarget": False}


def image(color, sprite=None, raycast=False, **extra):
    """An image (a plain rectangle without a sprite); `extra` fields follow the sprite."""
    i = {"type": "Image", "color": color, "raycastTarget": raycast}
    if sprite:
        i["sprite"] = sprite
    i.update(extra)
    return i
