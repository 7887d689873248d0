#!/usr/bin/env python3
"""Writes content/skeletons/boss.json: the boss skeleton of the collection, its eight skins and its
animations ("idle" and the reactions "attack", "help", "hit", "thanks").

The art is authored here as code so that the eight bosses share one rig and one set of faces: each skin
only says what its body, head, limbs and props look like. Run it from the repository root after a change
and commit both files:   python3 tools/art/boss_skeleton.py
"""
import json
import math
import os

INK = "#2b2233"
LINE = 0.05


def shape(kind, fill, outline=True, **keys):
    s = {"kind": kind, **keys, "fill": fill}
    if outline and kind != "polyline":
        s["outline"] = INK
        s["outlineWidth"] = LINE
    return s


def circle(c, r, fill, outline=True):
    return shape("circle", fill, outline, center=list(c), radius=r)


def ellipse(c, radii, fill, outline=True):
    return shape("ellipse", fill, outline, center=list(c), radii=list(radii))


def rrect(c, size, corner, fill, outline=True):
    return shape("roundrect", fill, outline, center=list(c), size=list(size), corner=corner)


def poly(points, fill, outline=True):
    return shape("polygon", fill, outline, points=[[round(x, 3), round(y, 3)] for x, y in points])


def line(points, width, fill=INK):
    return {"kind": "polyline", "points": [[round(x, 3), round(y, 3)] for x, y in points], "width": width,
            "fill": fill}


def arc(cx, cy, rx, ry, a0, a1, n=9):
    return [(cx + rx * math.cos(math.radians(a0 + (a1 - a0) * i / (n - 1))),
             cy + ry * math.sin(math.radians(a0 + (a1 - a0) * i / (n - 1)))) for i in range(n)]


def star(cx, cy, r_out, r_in, n=5, rot=90):
    pts = []
    for i in range(2 * n):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(rot + 180 * i / n)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def heart(cx, cy, s):
    pts = []
    for i in range(24):
        t = 2 * math.pi * i / 24
        x = 16 * math.sin(t) ** 3
        y = 13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t)
        pts.append((cx + x * s / 16, cy + y * s / 16))
    return pts


# ---- the rig -------------------------------------------------------------------------------------------
# Feet at the origin, y up; the boss is about 2.6 units tall. Limbs hang from their joints (shapes below
# the bone's origin), so a rotation swings them about the shoulder or the hip.
BONES = [
    {"name": "root"},
    {"name": "hips", "parent": "root", "y": 0.5},
    {"name": "body", "parent": "hips", "length": 0.9},
    {"name": "tail", "parent": "hips", "x": 0.45, "y": 0.15},
    {"name": "back", "parent": "body", "y": 0.7},
    {"name": "head", "parent": "body", "y": 1.05, "length": 0.9},
    {"name": "hat", "parent": "head", "y": 0.72},
    {"name": "armL", "parent": "body", "x": -0.62, "y": 0.72, "rotation": -12, "length": 0.55},
    {"name": "armR", "parent": "body", "x": 0.62, "y": 0.72, "rotation": 12, "length": 0.55},
    {"name": "legL", "parent": "hips", "x": -0.3, "length": 0.5},
    {"name": "legR", "parent": "hips", "x": 0.3, "length": 0.5},
    {"name": "fx", "parent": "root", "x": 0.95, "y": 2.55},
]

SLOTS = [
    {"name": "tail", "bone": "tail", "attachment": "tail"},
    {"name": "back", "bone": "back", "attachment": "back"},
    {"name": "armBack", "bone": "armL", "attachment": "arm", "color": "#dcd6e4"},
    {"name": "legBack", "bone": "legL", "attachment": "leg", "color": "#e4dfe9"},
    {"name": "legFront", "bone": "legR", "attachment": "leg"},
    {"name": "body", "bone": "body", "attachment": "body"},
    {"name": "head", "bone": "head", "attachment": "head"},
    {"name": "eyes", "bone": "head", "attachment": "eyes"},
    {"name": "mouth", "bone": "head", "attachment": "mouth"},
    {"name": "extra", "bone": "head", "attachment": "extra"},
    {"name": "hat", "bone": "hat", "attachment": "hat"},
    {"name": "weapon", "bone": "armR", "attachment": "weapon"},
    {"name": "armFront", "bone": "armR", "attachment": "arm"},
    {"name": "fx", "bone": "fx"},
]

# ---- faces: shared by every boss, swapped by the reactions --------------------------------------------
EY = 0.38  # eye height on the head


def eyes_open():
    out = []
    for x in (-0.2, 0.2):
        out += [ellipse((x, EY), (0.13, 0.15), "#ffffff"), circle((x + 0.02, EY - 0.01), 0.07, INK, False),
                circle((x + 0.045, EY + 0.03), 0.025, "#ffffff", False)]
    # heavy brows: a boss frowns even at rest
    out += [line([(-0.34, EY + 0.2), (-0.08, EY + 0.13)], 0.07), line([(0.08, EY + 0.13), (0.34, EY + 0.2)], 0.07)]
    return out


def eyes_closed():
    return [line(arc(x, EY + 0.02, 0.12, 0.06, 200, 340), 0.05) for x in (-0.2, 0.2)]


def eyes_angry():
    out = []
    for x, s in ((-0.2, 1), (0.2, -1)):
        out += [poly([(x - 0.13, EY + 0.06 * s + 0.02), (x + 0.13, EY - 0.06 * s + 0.02), (x + 0.12, EY - 0.12),
                      (x - 0.12, EY - 0.12)], "#fff3a8"),
                circle((x, EY - 0.05), 0.055, INK, False)]
    out += [line([(-0.36, EY + 0.18), (-0.05, EY + 0.04)], 0.08), line([(0.05, EY + 0.04), (0.36, EY + 0.18)], 0.08)]
    return out


def eyes_worried():
    out = []
    for x in (-0.2, 0.2):
        out += [ellipse((x, EY), (0.13, 0.16), "#ffffff"), circle((x, EY + 0.04), 0.06, INK, False)]
    out += [line([(-0.34, EY + 0.17), (-0.08, EY + 0.26)], 0.06), line([(0.08, EY + 0.26), (0.34, EY + 0.17)], 0.06)]
    return out


def eyes_hurt():
    out = []
    for x in (-0.2, 0.2):
        out += [line([(x - 0.1, EY + 0.09), (x + 0.1, EY), (x - 0.1, EY - 0.09)], 0.055)] if x < 0 else \
               [line([(x + 0.1, EY + 0.09), (x - 0.1, EY), (x + 0.1, EY - 0.09)], 0.055)]
    return out


def eyes_happy():
    return [line(arc(x, EY - 0.03, 0.12, 0.1, 20, 160), 0.06) for x in (-0.2, 0.2)]


def mouth_grin():
    return [poly(arc(0, 0.14, 0.24, 0.12, 180, 360, 11), "#7a2233"),
            poly([(-0.16, 0.13), (-0.1, 0.13), (-0.13, 0.06)], "#ffffff", False),
            poly([(0.1, 0.13), (0.16, 0.13), (0.13, 0.06)], "#ffffff", False),
            line([(-0.24, 0.14), (0.24, 0.14)], 0.045)]


def mouth_roar():
    return [ellipse((0, 0.1), (0.2, 0.15), "#7a2233"), ellipse((0, 0.03), (0.11, 0.06), "#e8677a", False),
            poly([(-0.14, 0.22), (-0.07, 0.22), (-0.105, 0.12)], "#ffffff", False),
            poly([(0.07, 0.22), (0.14, 0.22), (0.105, 0.12)], "#ffffff", False)]


def mouth_wobbly():
    pts = [(-0.2 + 0.4 * i / 8, 0.1 + 0.03 * math.sin(i * math.pi / 2)) for i in range(9)]
    return [line(pts, 0.05)]


def mouth_ouch():
    return [ellipse((0, 0.1), (0.09, 0.11), "#7a2233")]


def mouth_smile():
    return [poly(arc(0, 0.16, 0.22, 0.15, 190, 350, 11), "#7a2233"),
            ellipse((0, 0.06), (0.1, 0.04), "#e8677a", False), line(arc(0, 0.16, 0.22, 0.15, 190, 350, 11), 0.045)]


def fx_slash():
    return [poly([(-0.5, 0.4), (0.35, -0.3), (0.45, -0.2), (-0.4, 0.5)], "#ffffffd0", False),
            poly([(-0.3, 0.55), (0.5, -0.05), (0.55, 0.05), (-0.22, 0.62)], "#fff3a8c0", False)]


def fx_sweat():
    drop = lambda x, y, s: poly([(x, y + 0.16 * s)] + arc(x, y, 0.08 * s, 0.08 * s, 200, 340 + 360 - 360, 9)[::-1] +
                                [(x, y + 0.16 * s)], "#8fd3ff")
    return [poly([(-0.05, 0.2), (-0.13, 0.0), (-0.05, -0.07), (0.03, 0.0)], "#8fd3ff"),
            poly([(0.25, 0.0), (0.19, -0.15), (0.25, -0.2), (0.31, -0.15)], "#8fd3ff")]


def fx_stars():
    return [poly(star(-0.25, 0.1, 0.17, 0.07), "#ffd23c"), poly(star(0.2, 0.25, 0.12, 0.05), "#ffd23c"),
            poly(star(0.15, -0.15, 0.09, 0.04), "#ffd23c")]


def fx_hearts():
    return [poly(heart(-0.2, 0.05, 0.17), "#ff4d7d"), poly(heart(0.2, 0.3, 0.12), "#ff8fb0")]


DEFAULT_ATTACHMENTS = [
    ("eyes", "eyes", eyes_open()), ("eyes", "eyes_closed", eyes_closed()), ("eyes", "eyes_angry", eyes_angry()),
    ("eyes", "eyes_worried", eyes_worried()), ("eyes", "eyes_hurt", eyes_hurt()), ("eyes", "eyes_happy", eyes_happy()),
    ("mouth", "mouth", mouth_grin()), ("mouth", "mouth_roar", mouth_roar()), ("mouth", "mouth_wobbly", mouth_wobbly()),
    ("mouth", "mouth_ouch", mouth_ouch()), ("mouth", "mouth_smile", mouth_smile()),
    ("fx", "fx_slash", fx_slash()), ("fx", "fx_sweat", fx_sweat()), ("fx", "fx_stars", fx_stars()),
    ("fx", "fx_hearts", fx_hearts()),
]


# ---- the eight bosses ----------------------------------------------------------------------------------
def limbs(arm_fill, hand_fill, leg_fill, foot_fill, hand="round"):
    arm = [rrect((0, -0.25), (0.24, 0.55), 0.12, arm_fill)]
    if hand == "claw":
        arm += [poly([(-0.14, -0.48), (0.14, -0.48), (0.16, -0.66), (0.04, -0.56), (0, -0.68), (-0.04, -0.56),
                      (-0.16, -0.66)], hand_fill)]
    elif hand == "hook":
        arm += [rrect((0, -0.52), (0.2, 0.1), 0.03, "#6b4a2b"), line(arc(0.06, -0.66, 0.1, 0.1, 90, 330), 0.05, "#c9d2e0")]
    else:
        arm += [circle((0, -0.56), 0.13, hand_fill)]
    leg = [rrect((0, -0.22), (0.28, 0.42), 0.12, leg_fill), ellipse((0.06, -0.44), (0.2, 0.1), foot_fill)]
    return arm, leg


def boss_robot():
    arm, leg = limbs("#9fb3c8", "#6f8599", "#7d92a8", "#4c5d70", hand="claw")
    body = [rrect((0, 0.5), (1.3, 1.05), 0.18, "#b9c8d8"), rrect((0, 0.45), (0.7, 0.5), 0.08, "#3b4d63"),
            circle((-0.18, 0.52), 0.07, "#ff5a5a", False), circle((0.02, 0.52), 0.07, "#ffd23c", False),
            circle((0.22, 0.52), 0.07, "#5ee06b", False), line([(-0.2, 0.33), (0.2, 0.33)], 0.04, "#8fd3ff")]
    head = [rrect((0, 0.35), (1.05, 0.85), 0.16, "#c9d6e3"), rrect((0, 0.36), (0.82, 0.56), 0.12, "#223349"),
            circle((-0.55, 0.35), 0.09, "#7d92a8"), circle((0.55, 0.35), 0.09, "#7d92a8")]
    hat = [line([(0, -0.05), (0, 0.3)], 0.05), circle((0, 0.34), 0.09, "#ff5a5a")]
    back = [rrect((0, -0.15), (0.9, 0.7), 0.1, "#7d92a8")]
    weapon = [line([(0, -0.55), (0.05, -1.05)], 0.09, "#6f8599"),
              poly([(-0.08, -1.0), (0.18, -1.1), (0.2, -1.25), (0.08, -1.2), (0.0, -1.3), (-0.1, -1.18)], "#9fb3c8")]
    return {"arm": arm, "leg": leg, "body": body, "head": head, "hat": hat, "back": back, "weapon": weapon}


def boss_dino():
    arm, leg = limbs("#5cc26b", "#4aa457", "#4aa457", "#3a8a46", hand="claw")
    body = [ellipse((0, 0.5), (0.68, 0.62), "#5cc26b"), ellipse((0, 0.4), (0.42, 0.45), "#d9f2b3", False),
            line([(-0.3, 0.5), (0.3, 0.5)], 0.03, "#b8d98c"), line([(-0.34, 0.3), (0.34, 0.3)], 0.03, "#b8d98c")]
    head = [ellipse((0, 0.35), (0.55, 0.48), "#5cc26b"), ellipse((0.0, 0.1), (0.42, 0.2), "#7ad488"),
            circle((-0.1, 0.16), 0.03, INK, False), circle((0.1, 0.16), 0.03, INK, False)]
    hat = [poly([(-0.25, -0.05), (-0.15, 0.2), (-0.05, -0.03)], "#ffb13d"),
           poly([(0.05, -0.03), (0.15, 0.22), (0.25, -0.05)], "#ffb13d")]
    back = [poly([(-0.2, 0.2), (-0.1, 0.55), (0.0, 0.22), (0.12, 0.5), (0.2, 0.15)], "#ffb13d")]
    tail = [poly([(0, 0.15), (0.7, -0.15), (0.95, -0.45), (0.55, -0.35), (0, -0.25)], "#5cc26b")]
    return {"arm": arm, "leg": leg, "body": body, "head": head, "hat": hat, "back": back, "tail": tail}


def boss_ghost():
    wave = [(-0.7 + 1.4 * i / 10, -0.05 + (0.1 if i % 2 else 0)) for i in range(11)]
    body = [poly([(-0.7, 0.5)] + wave + [(0.7, 0.5)] + arc(0, 0.5, 0.7, 0.75, 0, 180, 13), "#f4f1ff")]
    arm = [ellipse((0, -0.22), (0.14, 0.3), "#f4f1ff")]
    head = [ellipse((0, 0.38), (0.5, 0.45), "#f4f1ff"), ellipse((-0.34, 0.12), (0.09, 0.05), "#ffb3c7", False),
            ellipse((0.34, 0.12), (0.09, 0.05), "#ffb3c7", False)]
    hat = [poly([(-0.3, 0.0), (0.3, 0.0), (0.22, 0.12), (0.0, 0.45), (-0.22, 0.12)], "#7a5cff"),
           circle((0, 0.46), 0.07, "#ffd23c")]
    weapon = [rrect((0.05, -0.6), (0.22, 0.3), 0.06, "#ffd23c"), poly([(-0.02, -0.45), (0.12, -0.45), (0.05, -0.32)], "#ff8a3d", False)]
    extra = [line(arc(0, 0.45, 0.55, 0.55, 115, 65), 0.04, "#c9c2ff")]
    return {"arm": arm, "leg": [], "body": body, "head": head, "hat": hat, "weapon": weapon, "extra": extra}


def boss_pirate():
    arm, leg = limbs("#c7384f", "#ffd7b8", "#3b3b5c", "#2b2233", hand="round")
    body = [rrect((0, 0.5), (1.25, 1.05), 0.3, "#c7384f"), rrect((0, 0.2), (1.28, 0.16), 0.05, "#3b2b1f"),
            rrect((0, 0.2), (0.2, 0.2), 0.03, "#ffd23c"), line([(0, 0.95), (0, 0.3)], 0.035, "#8f2235"),
            circle((-0.12, 0.7), 0.04, "#ffd23c", False), circle((-0.12, 0.5), 0.04, "#ffd23c", False)]
    head = [circle((0, 0.35), 0.5, "#ffd7b8"), poly(arc(0, 0.05, 0.42, 0.32, 180, 360, 11), "#5b3a22")]
    hat = [poly([(-0.7, -0.02), (0.7, -0.02), (0.45, 0.38), (0, 0.3), (-0.45, 0.38)], "#26222e"),
           circle((0, 0.14), 0.09, "#ffffff", False), line([(-0.08, 0.03), (0.08, 0.0)], 0.03, "#ffffff")]
    extra = [ellipse((0.2, EY), (0.15, 0.15), "#26222e"), line([(-0.45, 0.62), (0.55, 0.28)], 0.04, "#26222e")]
    weapon = [poly([(-0.04, -0.52), (0.06, -0.52), (0.12, -1.3), (0.0, -1.22)], "#dfe6ee"),
              rrect((0.01, -0.52), (0.3, 0.07), 0.03, "#ffd23c")]
    arm_hook, _ = limbs("#c7384f", "#ffd7b8", "#3b3b5c", "#2b2233", hand="hook")
    return {"arm": arm, "armBack": arm_hook, "leg": leg, "body": body, "head": head, "hat": hat, "extra": extra,
            "weapon": weapon}


def boss_alien():
    arm, leg = limbs("#a77bff", "#8a5ce6", "#8a5ce6", "#5b3aa8", hand="round")
    body = [ellipse((0, 0.45), (0.55, 0.58), "#a77bff"), rrect((0, 0.45), (0.6, 0.45), 0.15, "#5ee0c8"),
            circle((0, 0.45), 0.12, "#ffffff", False)]
    head = [ellipse((0, 0.45), (0.62, 0.58), "#a77bff")]
    extra = [ellipse((0, EY + 0.3), (0.1, 0.11), "#ffffff"), circle((0, EY + 0.29), 0.05, INK, False)]
    hat = [line([(-0.2, 0.2), (-0.38, 0.55)], 0.04), circle((-0.38, 0.57), 0.08, "#5ee0c8"),
           line([(0.2, 0.2), (0.38, 0.55)], 0.04), circle((0.38, 0.57), 0.08, "#5ee0c8")]
    weapon = [rrect((0.1, -0.62), (0.34, 0.16), 0.06, "#5ee0c8"), rrect((0.02, -0.75), (0.1, 0.16), 0.03, "#5b3aa8"),
              circle((0.3, -0.62), 0.06, "#ff5a5a", False)]
    back = [ellipse((0, 0.05), (0.75, 0.18), "#c9d2e0"), ellipse((0, 0.1), (0.4, 0.14), "#8fd3ffb0")]
    return {"arm": arm, "leg": leg, "body": body, "head": head, "extra": extra, "hat": hat, "weapon": weapon,
            "back": back}


def boss_knight():
    arm, leg = limbs("#b9c2cf", "#8c96a5", "#8c96a5", "#5d6675", hand="round")
    body = [rrect((0, 0.5), (1.2, 1.05), 0.2, "#c9d2e0"), poly([(-0.35, 0.95), (0.35, 0.95), (0, 0.3)], "#3d6bff"),
            poly(star(0, 0.72, 0.12, 0.05), "#ffd23c", False), rrect((0, 0.18), (1.22, 0.14), 0.04, "#6b4a2b")]
    head = [rrect((0, 0.4), (0.98, 0.92), 0.3, "#c9d2e0"), rrect((0, 0.38), (0.8, 0.36), 0.1, "#2b2233")]
    hat = [poly([(-0.08, -0.05), (0.08, -0.05), (0.3, 0.45), (0.05, 0.25), (-0.1, 0.5)], "#ff5a5a")]
    back = [poly([(-0.55, 0.3), (0.55, 0.3), (0.7, -0.9), (-0.7, -0.9)], "#3d6bff")]
    weapon = [poly([(-0.05, -0.5), (0.07, -0.5), (0.08, -1.45), (0.01, -1.58), (-0.06, -1.45)], "#e8eef5"),
              rrect((0.01, -0.5), (0.36, 0.08), 0.03, "#ffd23c")]
    shield = [poly([(-0.3, -0.2), (0.3, -0.2), (0.28, -0.6), (0, -0.85), (-0.28, -0.6)], "#3d6bff"),
              poly(star(0, -0.45, 0.13, 0.06), "#ffd23c", False)]
    return {"arm": arm, "armBack": arm + shield, "leg": leg, "body": body, "head": head, "hat": hat, "back": back,
            "weapon": weapon}


def boss_mummy():
    arm, leg = limbs("#eadfc4", "#e0d2b0", "#e0d2b0", "#c9b98f", hand="round")
    body = [rrect((0, 0.5), (1.15, 1.05), 0.35, "#eadfc4")]
    body += [line([(-0.55, y), (0.55, y + 0.08)], 0.035, "#c9b98f") for y in (0.15, 0.4, 0.65, 0.9)]
    head = [circle((0, 0.38), 0.5, "#eadfc4")]
    head += [line([(-0.48, y), (0.48, y - 0.1)], 0.035, "#c9b98f") for y in (0.72, 0.12)]
    extra = [rrect((0, EY), (0.86, 0.26), 0.1, "#3b3148", False)]
    hat = [poly([(0.2, -0.1), (0.55, 0.05), (0.5, -0.12)], "#eadfc4")]
    weapon = [line([(0, -0.55), (0, -1.25)], 0.07, "#ffd23c"), circle((0, -1.3), 0.1, "#5ee0c8")]
    tail = [poly([(-0.1, 0.3), (0.5, -0.3), (0.62, -0.22), (0.05, 0.4)], "#eadfc4")]
    return {"arm": arm, "leg": leg, "body": body, "head": head, "extra": extra, "hat": hat, "weapon": weapon,
            "tail": tail}


def boss_yeti():
    fur = "#f2f6ff"
    arm = [ellipse((0, -0.25), (0.2, 0.36), fur), ellipse((0, -0.6), (0.16, 0.13), "#8fb8e8")]
    leg = [ellipse((0, -0.2), (0.2, 0.28), fur), ellipse((0.05, -0.44), (0.22, 0.1), "#8fb8e8")]
    tufts = [(math.cos(math.radians(a)) * 0.7, 0.5 + math.sin(math.radians(a)) * 0.62) for a in range(0, 360, 20)]
    tuft_pts = []
    for i, (x, y) in enumerate(tufts):
        s = 1.0 if i % 2 == 0 else 1.12
        tuft_pts.append((x * s, 0.5 + (y - 0.5) * s))
    body = [poly(tuft_pts, fur), ellipse((0, 0.45), (0.4, 0.4), "#dce8ff", False)]
    head = [circle((0, 0.38), 0.52, fur), ellipse((0, 0.3), (0.38, 0.3), "#8fb8e8")]
    hat = [poly([(-0.35, -0.05), (-0.6, 0.3), (-0.45, 0.35), (-0.2, 0.05)], "#c9d2e0"),
           poly([(0.35, -0.05), (0.6, 0.3), (0.45, 0.35), (0.2, 0.05)], "#c9d2e0")]
    weapon = [poly([(-0.06, -0.5), (0.06, -0.5), (0.16, -1.2), (0.0, -1.32), (-0.14, -1.2)], "#8a5a36"),
              circle((-0.04, -1.05), 0.03, "#5b3a22", False), circle((0.06, -1.18), 0.03, "#5b3a22", False)]
    return {"arm": arm, "leg": leg, "body": body, "head": head, "hat": hat, "weapon": weapon}


BOSSES = [("robot", boss_robot), ("dino", boss_dino), ("ghost", boss_ghost), ("pirate", boss_pirate),
          ("alien", boss_alien), ("knight", boss_knight), ("mummy", boss_mummy), ("yeti", boss_yeti)]


def skin(name, parts):
    atts = []
    add = lambda slot, att, shapes: atts.append({"slot": slot, "name": att, "shapes": shapes}) if shapes else None
    add("armBack", "arm", parts.get("armBack", parts["arm"]))
    add("armFront", "arm", parts["arm"])
    add("legBack", "leg", parts.get("leg"))
    add("legFront", "leg", parts.get("leg"))
    add("body", "body", parts["body"])
    add("head", "head", parts["head"])
    for slot in ("hat", "back", "tail", "weapon", "extra"):
        add(slot, slot, parts.get(slot))
    return {"name": name, "attachments": atts}


# ---- animations ----------------------------------------------------------------------------------------
def keys(pairs, field):
    out = []
    for i, p in enumerate(pairs):
        k = {"time": p[0]}
        if field == "angle":
            k["angle"] = p[1]
        else:
            k["x"], k["y"] = p[1], p[2]
        if i + 1 < len(pairs):
            k["curve"] = "smooth"
        out.append(k)
    return out


def rot(bone, pairs):
    return {"bone": bone, "type": "rotate", "keys": keys(pairs, "angle")}


def move(bone, pairs):
    return {"bone": bone, "type": "translate", "keys": keys(pairs, "xy")}


def scale(bone, pairs):
    return {"bone": bone, "type": "scale", "keys": keys(pairs, "xy")}


def show(slot, pairs):
    return {"slot": slot, "type": "attachment", "keys": [{"time": t, "name": n} for t, n in pairs]}


def tint(slot, pairs):
    return {"slot": slot, "type": "color", "keys": [{"time": t, "color": c} for t, c in pairs]}


ANIMATIONS = [
    {"name": "idle", "timelines": [
        scale("body", [(0, 1, 1), (1, 1.02, 0.97), (2, 1, 1)]),
        rot("head", [(0, 0), (0.5, 3), (1.5, -3), (2, 0)]),
        rot("armL", [(0, 0), (1, -6), (2, 0)]), rot("armR", [(0, 0), (1, 6), (2, 0)]),
        move("tail", [(0, 0, 0), (1, 0, 0.04), (2, 0, 0)]), rot("tail", [(0, 0), (1, 8), (2, 0)]),
        show("eyes", [(0, "eyes"), (1.7, "eyes_closed"), (1.82, "eyes")]),
        show("mouth", [(0, "mouth")]), show("fx", [(0, None)])]},
    {"name": "attack", "timelines": [
        rot("body", [(0, 0), (0.25, 10), (0.45, -14), (0.7, -6), (0.9, 0)]),
        move("hips", [(0, 0, 0), (0.25, -0.12, 0.05), (0.45, 0.22, -0.04), (0.9, 0, 0)]),
        rot("armR", [(0, 0), (0.25, 150), (0.45, -40), (0.7, -20), (0.9, 0)]),
        rot("armL", [(0, 0), (0.25, -30), (0.45, 20), (0.9, 0)]),
        rot("legL", [(0, 0), (0.45, -12), (0.9, 0)]), rot("legR", [(0, 0), (0.45, 16), (0.9, 0)]),
        show("eyes", [(0, "eyes_angry"), (0.9, "eyes")]), show("mouth", [(0, "mouth_roar"), (0.9, "mouth")]),
        show("fx", [(0, None), (0.42, "fx_slash"), (0.72, None)])]},
    {"name": "help", "timelines": [
        rot("armL", [(0, 0), (0.2, -150), (0.4, -120), (0.6, -150), (0.8, -120), (1.0, -150), (1.2, 0)]),
        rot("armR", [(0, 0), (0.2, 150), (0.4, 120), (0.6, 150), (0.8, 120), (1.0, 150), (1.2, 0)]),
        move("hips", [(0, 0, 0), (0.3, 0, 0.18), (0.5, 0, 0), (0.8, 0, 0.18), (1.0, 0, 0), (1.2, 0, 0)]),
        rot("head", [(0, 0), (0.3, -6), (0.6, 6), (0.9, -6), (1.2, 0)]),
        show("eyes", [(0, "eyes_worried"), (1.2, "eyes")]), show("mouth", [(0, "mouth_wobbly"), (1.2, "mouth")]),
        show("fx", [(0, "fx_sweat"), (1.2, None)])]},
    {"name": "hit", "timelines": [
        move("hips", [(0, 0, 0), (0.08, -0.25, 0), (0.2, -0.18, 0), (0.6, 0, 0)]),
        rot("body", [(0, 0), (0.08, 16), (0.3, 8), (0.6, 0)]),
        rot("head", [(0, 0), (0.08, 14), (0.2, -8), (0.4, 5), (0.6, 0)]),
        scale("body", [(0, 1, 1), (0.08, 0.9, 1.08), (0.25, 1.05, 0.95), (0.6, 1, 1)]),
        rot("armL", [(0, 0), (0.1, -60), (0.6, 0)]), rot("armR", [(0, 0), (0.1, 60), (0.6, 0)]),
        tint("body", [(0, "#ff8080"), (0.3, "#ffffff")]), tint("head", [(0, "#ff8080"), (0.3, "#ffffff")]),
        show("eyes", [(0, "eyes_hurt"), (0.6, "eyes")]), show("mouth", [(0, "mouth_ouch"), (0.6, "mouth")]),
        show("fx", [(0, "fx_stars"), (0.6, None)])]},
    {"name": "thanks", "timelines": [
        rot("body", [(0, 0), (0.3, -18), (0.7, -18), (1.0, 0)]),
        rot("head", [(0, 0), (0.3, -12), (0.7, -12), (1.0, 0)]),
        rot("armR", [(0, 0), (0.3, 95), (0.7, 95), (1.0, 0)]), rot("armL", [(0, 0), (0.3, -40), (0.7, -40), (1.0, 0)]),
        show("eyes", [(0, "eyes_happy"), (1.0, "eyes")]), show("mouth", [(0, "mouth_smile"), (1.0, "mouth")]),
        show("fx", [(0, "fx_hearts"), (1.0, None)])]},
]


def main():
    data = {"bones": BONES, "slots": SLOTS,
            "skins": [{"name": "default", "attachments": [{"slot": s, "name": n, "shapes": sh}
                                                           for s, n, sh in DEFAULT_ATTACHMENTS]}] +
            [skin(name, make()) for name, make in BOSSES],
            "animations": ANIMATIONS}
    root = os.path.join(os.path.dirname(__file__), "..", "..", "content", "skeletons", "boss.json")
    with open(root, "w") as f:
        json.dump(data, f, separators=(",", ":"))
        f.write("\n")
    print("wrote", os.path.normpath(root))


if __name__ == "__main__":
    main()
