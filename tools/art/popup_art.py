#!/usr/bin/env python3
"""Writes the popups' artwork and templates: the icon sprites (content/sprites/ui-*.json) and every popup
template (content/popups/*.json), with the boss and skin list items and the popup manager that holds them.

The popups share one look (a cream card with a dark outline, a ribbon title, chunky buttons with an icon and
a word), so they are authored here from a few helpers rather than copied by hand. Run it from the
repository root after a change and commit what it writes:   python3 tools/art/popup_art.py
"""
import json
import math
import os

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", ".."))
INK = "#2b2233"
FONT = {"asset": "fonts/game.ttf"}

# ---- icon sprites ----------------------------------------------------------------------------------------


def pts(points):
    return [[round(x, 3), round(y, 3)] for x, y in points]


def arc(cx, cy, r, a0, a1, n=16):
    return [(cx + r * math.cos(math.radians(a0 + (a1 - a0) * i / (n - 1))),
             cy + r * math.sin(math.radians(a0 + (a1 - a0) * i / (n - 1)))) for i in range(n)]


def star(cx, cy, ro, ri, n=5):
    return [(cx + (ro if i % 2 == 0 else ri) * math.cos(math.radians(90 + 180 * i / n)),
             cy + (ro if i % 2 == 0 else ri) * math.sin(math.radians(90 + 180 * i / n))) for i in range(2 * n)]


W = "#ffffff"
ICONS = {
    # a circular arrow
    "ui-replay": [
        {"kind": "polyline", "points": pts(arc(0, 0, 0.62, 60, 330, 20)), "width": 0.26, "fill": W},
        {"kind": "polygon", "points": pts([(0.18, 0.58), (0.62, 0.98), (0.62, 0.2)]), "fill": W}],
    # a play triangle with a second one: "next"
    "ui-next": [
        {"kind": "polygon", "points": pts([(-0.8, 0.7), (0.1, 0), (-0.8, -0.7)]), "fill": W},
        {"kind": "polygon", "points": pts([(-0.05, 0.7), (0.85, 0), (-0.05, -0.7)]), "fill": W}],
    "ui-home": [
        {"kind": "polygon", "points": pts([(-0.85, 0.05), (0, 0.85), (0.85, 0.05), (0.62, 0.05), (0.62, -0.8),
                                           (0.18, -0.8), (0.18, -0.3), (-0.18, -0.3), (-0.18, -0.8), (-0.62, -0.8),
                                           (-0.62, 0.05)]), "fill": W}],
    "ui-close": [
        {"kind": "polyline", "points": [[-0.6, -0.6], [0.6, 0.6]], "width": 0.3, "fill": W},
        {"kind": "polyline", "points": [[-0.6, 0.6], [0.6, -0.6]], "width": 0.3, "fill": W}],
    # a film camera with a play mark: "watch a video"
    "ui-video": [
        {"kind": "roundrect", "center": [-0.18, 0], "size": [1.2, 0.95], "corner": 0.18, "fill": W},
        {"kind": "polygon", "points": pts([(0.42, 0.0), (0.95, 0.42), (0.95, -0.42)]), "fill": W},
        {"kind": "polygon", "points": pts([(-0.38, 0.26), (0.06, 0), (-0.38, -0.26)]), "fill": "#ff8a3d"}],
    "ui-music": [
        {"kind": "ellipse", "center": [-0.45, -0.55], "radii": [0.3, 0.22], "fill": W},
        {"kind": "ellipse", "center": [0.45, -0.4], "radii": [0.3, 0.22], "fill": W},
        {"kind": "polyline", "points": [[-0.2, -0.55], [-0.2, 0.65]], "width": 0.14, "fill": W},
        {"kind": "polyline", "points": [[0.7, -0.4], [0.7, 0.8]], "width": 0.14, "fill": W},
        {"kind": "polygon", "points": pts([(-0.27, 0.5), (0.77, 0.9), (0.77, 0.6), (-0.27, 0.2)]), "fill": W}],
    "ui-sound": [
        {"kind": "polygon", "points": pts([(-0.9, -0.3), (-0.5, -0.3), (0.0, -0.75), (0.0, 0.75), (-0.5, 0.3),
                                           (-0.9, 0.3)]), "fill": W},
        {"kind": "polyline", "points": pts(arc(0.05, 0, 0.4, -50, 50, 9)), "width": 0.13, "fill": W},
        {"kind": "polyline", "points": pts(arc(0.05, 0, 0.75, -50, 50, 12)), "width": 0.13, "fill": W}],
    "ui-vibration": [
        {"kind": "roundrect", "center": [0, 0], "size": [0.8, 1.5], "corner": 0.16, "fill": W},
        {"kind": "roundrect", "center": [0, 0.05], "size": [0.56, 1.0], "corner": 0.06, "fill": "#7c8cf0"},
        {"kind": "polyline", "points": [[-0.65, 0.4], [-0.8, 0.2], [-0.65, 0], [-0.8, -0.2], [-0.65, -0.4]],
         "width": 0.1, "fill": W},
        {"kind": "polyline", "points": [[0.65, 0.4], [0.8, 0.2], [0.65, 0], [0.8, -0.2], [0.65, -0.4]],
         "width": 0.1, "fill": W}],
    "ui-star": [{"kind": "polygon", "points": pts(star(0, -0.05, 0.95, 0.42)), "fill": W}],
    "ui-star-gold": [{"kind": "polygon", "points": pts(star(0, -0.05, 0.95, 0.42)), "fill": "#ffd23c",
                      "outline": INK, "outlineWidth": 0.1}],
    "ui-lock": [
        {"kind": "polyline", "points": pts(arc(0, 0.15, 0.42, 0, 180, 12)), "width": 0.2, "fill": "#c9d2e0"},
        {"kind": "roundrect", "center": [0, -0.35], "size": [1.15, 0.95], "corner": 0.16, "fill": "#ffd23c",
         "outline": INK, "outlineWidth": 0.09},
        {"kind": "circle", "center": [0, -0.28], "radius": 0.12, "fill": INK}],
    "ui-check": [{"kind": "polyline", "points": [[-0.65, 0.0], [-0.2, -0.5], [0.7, 0.55]], "width": 0.3, "fill": W}],
    "ui-sad": [
        {"kind": "circle", "center": [0, 0], "radius": 0.95, "fill": "#ffd23c", "outline": INK, "outlineWidth": 0.08},
        {"kind": "ellipse", "center": [-0.32, 0.22], "radii": [0.11, 0.16], "fill": INK},
        {"kind": "ellipse", "center": [0.32, 0.22], "radii": [0.11, 0.16], "fill": INK},
        {"kind": "polyline", "points": pts(arc(0, -0.62, 0.45, 50, 130, 10)), "width": 0.11, "fill": INK},
        {"kind": "polygon", "points": pts([(0.5, 0.02), (0.58, -0.2), (0.5, -0.3), (0.42, -0.2)]), "fill": "#8fd3ff"}],
    "ui-gift": [
        {"kind": "roundrect", "center": [0, -0.3], "size": [1.5, 1.1], "corner": 0.1, "fill": "#ff5a7a",
         "outline": INK, "outlineWidth": 0.08},
        {"kind": "roundrect", "center": [0, 0.35], "size": [1.7, 0.4], "corner": 0.08, "fill": "#ff7a95",
         "outline": INK, "outlineWidth": 0.08},
        {"kind": "roundrect", "center": [0, -0.1], "size": [0.3, 1.55], "corner": 0.04, "fill": "#ffd23c",
         "outline": INK, "outlineWidth": 0.06},
        {"kind": "ellipse", "center": [-0.3, 0.75], "radii": [0.32, 0.2], "fill": "#ffd23c", "outline": INK,
         "outlineWidth": 0.06},
        {"kind": "ellipse", "center": [0.3, 0.75], "radii": [0.32, 0.2], "fill": "#ffd23c", "outline": INK,
         "outlineWidth": 0.06}],
    "ui-tap": [
        {"kind": "circle", "center": [0, 0.35], "radius": 0.35, "filled": False, "outline": "#ffffffb0",
         "outlineWidth": 0.08},
        {"kind": "roundrect", "center": [0.05, -0.2], "size": [0.32, 1.0], "corner": 0.16, "fill": W,
         "outline": INK, "outlineWidth": 0.07},
        {"kind": "roundrect", "center": [0.2, -0.65], "size": [0.8, 0.6], "corner": 0.22, "fill": W,
         "outline": INK, "outlineWidth": 0.07}],
    # the face of a switch that is on: green, its knob on the right (one graphic, so the toggle hides it whole)
    "ui-switch-on": [
        {"kind": "roundrect", "center": [0, 0], "size": [2.0, 1.0], "corner": 0.5, "fill": "#5ccf5a", "outline": INK,
         "outlineWidth": 0.06},
        {"kind": "circle", "center": [0.5, 0], "radius": 0.4, "fill": W, "outline": INK, "outlineWidth": 0.05}],
    "ui-update": [
        {"kind": "circle", "center": [0, 0], "radius": 0.95, "fill": "#5ee06b", "outline": INK, "outlineWidth": 0.08},
        {"kind": "polygon", "points": pts([(-0.16, 0.55), (0.16, 0.55), (0.16, -0.05), (0.45, -0.05), (0, -0.6),
                                           (-0.45, -0.05), (-0.16, -0.05)]), "fill": W, "outline": INK,
         "outlineWidth": 0.06}],
}


def write_json(rel, data, compact=False):
    path = os.path.join(ROOT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        if compact:
            json.dump(data, f, separators=(",", ":"))
        else:
            json.dump(data, f, indent=1)
        f.write("\n")


# ---- UI building blocks ----------------------------------------------------------------------------------

def rect(anchor=(0.5, 0.5), pos=(0, 0), size=(100, 100), anchor_max=None, pivot=(0.5, 0.5)):
    return {"type": "RectTransform", "fields": {"anchorMin": list(anchor), "anchorMax": list(anchor_max or anchor),
                                                 "pivot": list(pivot), "anchoredPosition": list(pos),
                                                 "sizeDelta": list(size)}}


def stretch(inset=(0, 0)):
    return rect((0, 0), (0, 0), (-2 * inset[0], -2 * inset[1]), anchor_max=(1, 1))


def image(color, corner=0, outline=None, outline_width=0, shadow=None, shadow_offset=(0, -10), raycast=False,
          sprite=None, aspect=True, **extra):
    f = {"color": color, "raycastTarget": raycast}
    if sprite:
        f["sprite"] = {"asset": "sprites/" + sprite}
        f["preserveAspect"] = aspect
    else:
        f["cornerRadius"] = corner
    if outline:
        f["outlineColor"] = outline
        f["outlineWidth"] = outline_width
    if shadow:
        f["shadowColor"] = shadow
        f["shadowOffset"] = list(shadow_offset)
    f.update(extra)
    return {"type": "UiImage", "fields": f}


def text(value, size=56, color="#ffffff", outline="#2b2233", outline_width=4, align="MiddleCenter", shadow=True,
         wrap=True):
    f = {"font": FONT, "text": value, "fontSize": size, "color": color, "alignment": align, "raycastTarget": False,
         "wrap": wrap}
    if outline:
        f["outlineColor"] = outline
        f["outlineWidth"] = outline_width
    if shadow:
        f["shadowColor"] = "#00000040"
        f["shadowOffset"] = [0, -4]
    return {"type": "Text", "fields": f}


def obj(name, components, children=None, active=True):
    o = {"name": name, "components": components}
    if children:
        o["children"] = children
    if not active:
        o["active"] = False
    return o


def call(component, operation, target=""):
    return {"target": {"ref": target}, "component": component, "operation": operation}


PALETTE = {  # face, shadow
    "green": ("#5ccf5a", "#2f8f3a"),
    "orange": ("#ff9a2e", "#c4621a"),
    "blue": ("#4aa3ff", "#2364c4"),
    "pink": ("#ff6fa5", "#c2386f"),
    "grey": ("#9aa3b5", "#5f6779"),
    "red": ("#ff5a5a", "#b8333d"),
}


def button(name, path, label, color, calls, pos, size=(300, 130), icon=None, anchor=(0.5, 0.5), label_size=50,
           active=True, icon_left=True):
    """A chunky button: a rounded face with a darker shadow, a white icon and a word."""
    face, shade = PALETTE[color]
    children = []
    if icon and label:
        ix = -size[0] / 2 + 70 if icon_left else 0
        children.append(obj("icon", [rect((0.5, 0.5), (ix, 4), (70, 70)), image("#ffffff", sprite=icon)]))
        children.append(obj("label", [rect((0, 0), (45 if icon_left else 0, 4), (-100 if icon_left else -20, 0),
                                           anchor_max=(1, 1)), text(label, label_size, wrap=False)]))
    elif icon:
        children.append(obj("icon", [rect((0.5, 0.5), (0, 4), (size[1] * 0.55, size[1] * 0.55)),
                                     image("#ffffff", sprite=icon)]))
    else:
        children.append(obj("label", [stretch(), text(label, label_size, wrap=False)]))
    return obj(name, [rect(anchor, pos, size),
                      image(face, corner=min(size) * 0.32, outline=INK, outline_width=6, shadow=shade,
                            shadow_offset=(0, -12), raycast=True),
                      {"type": "Button", "fields": {"targetGraphic": {"ref": path}, "onClick": calls}}],
               children, active)


def close_button(path, component, operation="CloseOnclick"):
    return button("close", path, None, "red", [call(component, operation)], (-40, -40), (120, 120), icon="ui-close",
                  anchor=(1, 1))


def card(size, color="#fff6e6"):
    return [image(color, corner=60, outline=INK, outline_width=8, shadow="#00000055", shadow_offset=(0, -22),
                  raycast=True)]


def ribbon(title, width=700, color="#ff8a3d", shade="#c75a1c", y=0):
    return obj("title", [rect((0.5, 1), (0, y), (width, 150)),
                         image(color, corner=60, outline=INK, outline_width=7, shadow=shade, shadow_offset=(0, -12))],
               [obj("label", [stretch(), text(title, 72, outline_width=6)])])


def popup(name, component, fields, panel_size, panel_children, panel_pos=(0, 0), root_children=None, dim=False):
    """A popup template: a full-screen root with the popup's component and its scaled child "panel". A popup
    that opens above another (dim) darkens what lies below it."""
    panel = obj("panel", [rect((0.5, 0.5), panel_pos, panel_size)] + card(panel_size), panel_children)
    comps = [stretch()] + ([image("#1a123080", raycast=True)] if dim else []) + [{"type": component, "fields": fields}]
    return {"name": name, "components": comps, "children": [panel] + (root_children or [])}


def skeleton_graphic(data, skin, anim="idle", color="#ffffff"):
    return {"type": "SkeletonGraphic",
            "fields": {"m_skeletonData": {"asset": "skeletons/" + data}, "m_initialSkin": skin,
                       "m_startingAnimation": anim, "m_unscaledTime": True, "color": color, "raycastTarget": False}}


def scroll_list(name, size, pos, horizontal, cell, columns, spacing=(24, 24), padding=(24, 24)):
    return obj(name, [rect((0.5, 0.5), pos, size), image("#f0e2c8", corner=36, raycast=True),
                      {"type": "ScrollRect", "fields": {"content": {"ref": None}, "horizontal": horizontal,
                                                         "vertical": not horizontal}}],
               [obj("content", [rect((0, 1), (0, 0), (10, 10), pivot=(0, 1)),
                                {"type": "ListLayout", "fields": {"m_cell": list(cell), "m_columns": columns,
                                                                  "m_spacing": list(spacing),
                                                                  "m_padding": list(padding)}}])])


def fix_scroll(list_obj, path):
    list_obj["components"][2]["fields"]["content"] = {"ref": path + "/content"}
    return list_obj


# ---- the popups ------------------------------------------------------------------------------------------

def boss_item(name, component_children):
    return {"name": name, "components": [rect((0, 1), (0, 0), (200, 200)), image("#ffffff", corner=34, outline=INK,
                                                                                    outline_width=5, raycast=True),
                                         {"type": "Button", "fields": {"targetGraphic": {"ref": ""},
                                                                       "disabledColor": "#ffffff"}}],
            "children": component_children}


def win_boss_item():
    return boss_item("BossItem", [
        obj("icon", [rect((0, 0), (0, 0), (-24, -24), anchor_max=(1, 1)), skeleton_graphic("boss", "robot")]),
        obj("lock", [rect((0.5, 0.5), (0, 0), (80, 80)), image("#ffffff", sprite="ui-lock")]),
        obj("ads", [rect((1, 1), (-8, -8), (74, 56), pivot=(1, 1)),
                    image("#ff9a2e", corner=16, outline=INK, outline_width=4)],
            [obj("icon", [rect((0.5, 0.5), (0, 0), (50, 40)), image("#ffffff", sprite="ui-video")])]),
    ])


def collection_item():
    path = ""
    item = boss_item("CollectionItem", [
        obj("icon", [rect((0, 0), (0, 50), (-40, -120), anchor_max=(1, 1)), skeleton_graphic("boss", "robot")]),
        obj("lock", [rect((0.5, 0.5), (0, 40), (90, 90)), image("#ffffff", sprite="ui-lock")]),
        button("button-get", "button-get", "GET", "orange", [], (0, 70), (300, 104), icon="ui-video",
               anchor=(0.5, 0), label_size=46),
    ])
    item["components"][0] = rect((0, 1), (0, 0), (420, 460))
    del path
    return item


def win_popup():
    P = "panel"
    progress = obj("progress", [rect((0.5, 1), (0, -330), (820, 230))], [
        obj("preview-back", [rect((0, 0.5), (110, 0), (210, 210)),
                             image("#ffe6b3", corner=105, outline=INK, outline_width=6)]),
        obj("preview", [rect((0, 0.5), (110, 6), (180, 190)), skeleton_graphic("boss", "robot")]),
        obj("caption", [rect((0, 1), (530, -40), (560, 70)), text("NEXT BOSS", 46, color="#ff8a3d", outline=INK,
                                                                 outline_width=4)]),
        obj("track", [rect((0, 0.5), (530, -40), (560, 72)),
                      image("#e5d3b3", corner=36, outline=INK, outline_width=6)]),
        obj("bar", [rect((0, 0.5), (530, -40), (548, 60)),
                    image("#5ccf5a", corner=30, type="Filled", fillMethod="Horizontal", fillAmount=0.5)]),
        obj("shine", [rect((0, 0.5), (530, -28), (520, 14)), image("#ffffff55", corner=7)]),
    ])
    bosses = fix_scroll(scroll_list("bosses", (860, 260), (0, -130), True, (200, 212), 0), P + "/bosses")
    buttons = [
        button("home", P + "/home", "HOME", "blue", [call("PopupWin", "CloseOnclick")], (-300, 110), (260, 130),
               icon="ui-home", anchor=(0.5, 0), label_size=36),
        button("replay", P + "/replay", "REPLAY", "orange", [call("PopupWin", "ReplayOnclick")], (-15, 110),
               (290, 130), icon="ui-replay", anchor=(0.5, 0), label_size=36),
        button("next", P + "/next", "NEXT", "green", [call("PopupWin", "NextOnclick")], (285, 110), (290, 150),
               icon="ui-next", anchor=(0.5, 0), label_size=50),
    ]
    stars = obj("stars", [rect((0.5, 1), (0, -150), (500, 140))], [
        obj("s1", [rect((0.5, 0.5), (-150, -10), (120, 120)), image("#ffffff", sprite="ui-star-gold")]),
        obj("s2", [rect((0.5, 0.5), (0, 10), (150, 150)), image("#ffffff", sprite="ui-star-gold")]),
        obj("s3", [rect((0.5, 0.5), (150, -10), (120, 120)), image("#ffffff", sprite="ui-star-gold")]),
    ])
    children = [ribbon("LEVEL COMPLETE!", 820, y=60), stars, progress,
                obj("bosses-caption", [rect((0.5, 0.5), (0, 50), (800, 60)),
                                       text("BOSS COLLECTION", 40, color="#8a6a4a", outline=None, shadow=False)]),
                bosses] + buttons
    fields = {"m_skinProgress": {"ref": P + "/progress"}, "m_progress": {"ref": P + "/progress/bar"},
              "m_skin": {"ref": P + "/progress/preview"}, "m_scroll": {"ref": P + "/bosses"},
              "m_bossItemTemplate": {"prefab": "popups/items/boss-item"}}
    return popup("PopupWin", "PopupWin", fields, (960, 1180), children, (0, -40))


def lose_popup():
    P = "panel"
    children = [
        ribbon("OH NO!", 600, color="#ff5a5a", shade="#b8333d", y=60),
        obj("face", [rect((0.5, 1), (0, -260), (260, 260)), image("#ffffff", sprite="ui-sad")]),
        obj("message", [rect((0.5, 1), (0, -470), (760, 120)),
                        text("They bumped into trouble!", 48, color="#6b4a3a", outline=None, shadow=False)]),
        button("skip", P + "/skip", "SKIP LEVEL", "orange", [call("PopupLose", "SkipOnclick")], (0, 420), (600, 140),
               icon="ui-video", anchor=(0.5, 0), label_size=50),
        button("replay", P + "/replay", "TRY AGAIN", "green", [call("PopupLose", "ReplayOnclick")], (0, 255),
               (600, 140), icon="ui-replay", anchor=(0.5, 0), label_size=50),
        button("home", P + "/home", "HOME", "blue", [call("PopupLose", "CloseOnclick")], (0, 95), (360, 110),
               icon="ui-home", anchor=(0.5, 0), label_size=42),
    ]
    return popup("PopupLose", "PopupLose", {"m_audio": {"asset": "sounds/lose"}}, (860, 1100), children)


def rescue_popup():
    P = "panel"
    children = [
        ribbon("NEW BOSS!", 640, color="#b06bff", shade="#7a3fc4", y=60),
        obj("glow", [rect((0.5, 1), (0, -390), (460, 460)), image("#ffe6b3", corner=230)]),
        obj("boss", [rect((0.5, 1), (0, -380), (380, 420)), skeleton_graphic("boss", "robot")]),
        obj("message", [rect((0.5, 1), (0, -690), (760, 120)),
                        text("You reached a new boss! Watch a video to add it to your collection.", 40,
                             color="#6b4a3a", outline=None, shadow=False)]),
        button("claim", P + "/claim", "CLAIM", "orange", [call("PopupRescue", "ClaimOnclick")], (0, 200), (560, 150),
               icon="ui-video", anchor=(0.5, 0), label_size=60),
        obj("nothanks", [rect((0.5, 0), (0, 80), (400, 90)), image("#00000000", raycast=True),
                         {"type": "Button", "fields": {"onClick": [call("PopupRescue", "CloseOnclick")]}}],
            [obj("label", [stretch(), text("No, thanks", 44, color="#8a6a4a", outline=None, shadow=False)])]),
    ]
    fields = {"m_buttonNothanks": {"ref": P + "/nothanks"}, "m_skin": {"ref": P + "/boss"}}
    return popup("PopupRescue", "PopupRescue", fields, (860, 1120), children, dim=True)


def boss_popup():
    P = "panel"
    children = [
        ribbon("YOUR BOSS", 640, color="#b06bff", shade="#7a3fc4", y=60),
        obj("glow", [rect((0.5, 0.5), (0, 40), (640, 640)), image("#ffe6b3", corner=320)]),
        obj("boss", [rect((0.5, 0.5), (0, 40), (600, 680)), skeleton_graphic("boss", "robot")]),
        obj("hint", [rect((0.5, 0), (0, 110), (700, 80))], [
            obj("icon", [rect((0.5, 0.5), (-230, 0), (70, 70)), image("#ff8a3d", sprite="ui-tap")]),
            obj("label", [rect((0.5, 0.5), (40, 0), (500, 80)),
                          text("Tap to play with it!", 42, color="#8a6a4a", outline=None, shadow=False)]),
        ]),
        close_button(P + "/close", "PopupBoss"),
    ]
    return popup("PopupBoss", "PopupBoss", {"m_skeleton": {"ref": P + "/boss"}}, (900, 1150), children, dim=True)


def collection_popup():
    P = "panel"
    items = fix_scroll(scroll_list("list", (900, 1260), (0, -60), False, (410, 460), 2, spacing=(20, 24),
                                   padding=(20, 24)), P + "/list")
    children = [ribbon("BOSSES", 600, color="#b06bff", shade="#7a3fc4", y=60), items,
                close_button(P + "/close", "PopupCollection")]
    fields = {"m_scroll": {"ref": P + "/list"}, "m_itemTemplate": {"prefab": "popups/items/collection-item"}}
    return popup("PopupCollection", "PopupCollection", fields, (980, 1500), children)


def skin_item():
    return {"name": "SkinItem",
            "components": [rect((0, 1), (0, 0), (400, 470)),
                           image("#ffffff", corner=34, outline=INK, outline_width=5),
                           {"type": "StoreSkinItem", "fields": {"m_icon": {"ref": "icon"},
                                                                "m_buttonSelect": {"ref": "button-select"},
                                                                "m_buttonGet": {"ref": "button-get"}}}],
            "children": [
                obj("icon", [rect((0, 0), (0, 60), (-60, -150), anchor_max=(1, 1)),
                             skeleton_graphic("character", "1")]),
                obj("worn", [rect((0.5, 0), (0, 70), (300, 100)),
                             image("#5ccf5a", corner=30, outline=INK, outline_width=5)],
                    [obj("icon", [rect((0.5, 0.5), (-95, 2), (56, 56)), image("#ffffff", sprite="ui-check")]),
                     obj("label", [rect((0, 0), (35, 2), (-90, 0), anchor_max=(1, 1)), text("IN USE", 40)])]),
                button("button-select", "button-select", "SELECT", "blue", [], (0, 70), (300, 104), anchor=(0.5, 0),
                       label_size=44),
                button("button-get", "button-get", "GET", "orange", [], (0, 70), (300, 104), icon="ui-video",
                       anchor=(0.5, 0), label_size=46),
            ]}


def skins_popup():
    P = "panel"
    items = fix_scroll(scroll_list("list", (900, 1260), (0, -60), False, (400, 470), 2, spacing=(28, 24),
                                   padding=(24, 24)), P + "/list")
    children = [ribbon("SKINS", 560, y=60), items, close_button(P + "/close", "PopupSkin")]
    fields = {"m_scroll": {"ref": P + "/list"}, "m_itemTemplate": {"prefab": "popups/items/skin-item"}}
    return popup("PopupSkin", "PopupSkin", fields, (980, 1500), children)


def switch_row(name, path, label, icon, y, operation, on=True):
    """A labelled on/off switch: the toggle's graphic is the green "on" face with its knob on the right."""
    return obj(name, [rect((0.5, 1), (0, y), (780, 150))], [
        obj("badge", [rect((0, 0.5), (75, 0), (120, 120)),
                      image("#7c8cf0", corner=36, outline=INK, outline_width=5)],
            [obj("icon", [rect((0.5, 0.5), (0, 0), (74, 74)), image("#ffffff", sprite=icon)])]),
        obj("label", [rect((0, 0.5), (345, 0), (360, 100)), text(label, 54, color="#5b4636", outline=None,
                                                                shadow=False, align="MiddleLeft")]),
        obj("switch", [rect((1, 0.5), (-110, 0), (200, 100)),
                       image("#c9bfae", corner=50, outline=INK, outline_width=6, raycast=True),
                       {"type": "Toggle", "fields": {"isOn": on, "graphic": {"ref": path + "/switch/on"},
                                                     "targetGraphic": {"ref": path + "/switch"},
                                                     "onValueChanged": [call("PopupSetting", operation)]}}],
            [obj("knob-off", [rect((0, 0.5), (50, 0), (80, 80)),
                              image("#ffffff", corner=40, outline=INK, outline_width=5)]),
             obj("on", [stretch(), image("#ffffff", sprite="ui-switch-on", aspect=False)])]),
    ])


def setting_popup():
    P = "panel"
    children = [
        ribbon("SETTINGS", 640, color="#4aa3ff", shade="#2364c4", y=60),
        switch_row("music", P + "/music", "Music", "ui-music", -200, "MusicOnclick"),
        switch_row("sound", P + "/sound", "Sound", "ui-sound", -370, "SoundOnclick"),
        switch_row("vibration", P + "/vibration", "Vibration", "ui-vibration", -540, "VibrationOnclick"),
        button("rate", P + "/rate", "RATE US", "orange", [call("PopupSetting", "RateUsOnclick")], (0, 90), (520, 140),
               icon="ui-star", anchor=(0.5, 0), label_size=54),
        close_button(P + "/close", "PopupSetting"),
    ]
    fields = {"m_music": {"ref": P + "/music/switch"}, "m_sound": {"ref": P + "/sound/switch"},
              "m_vibration": {"ref": P + "/vibration/switch"}}
    return popup("PopupSetting", "PopupSetting", fields, (900, 1000), children)


def update_popup():
    P = "panel"
    children = [
        ribbon("UPDATE", 560, color="#5ccf5a", shade="#2f8f3a", y=60),
        obj("icon", [rect((0.5, 1), (0, -250), (220, 220)), image("#ffffff", sprite="ui-update")]),
        obj("message", [rect((0.5, 1), (0, -460), (740, 150)),
                        text("A new version of the game is ready. Update now?", 46, color="#6b4a3a", outline=None,
                             shadow=False)]),
        button("later", P + "/later", "LATER", "grey", [call("PopupUpdate", "CloseOnclick")], (-190, 90), (320, 130),
               anchor=(0.5, 0), label_size=50),
        button("update", P + "/update", "UPDATE", "green", [call("PopupUpdate", "UpdateOnclick")], (190, 90),
               (320, 130), anchor=(0.5, 0), label_size=50),
    ]
    return popup("PopupUpdate", "PopupUpdate", {}, (860, 800), children)


def input_row(name, label, y, placeholder):
    return obj(name, [rect((0.5, 1), (0, y), (760, 130))], [
        obj("label", [rect((0, 0.5), (110, 0), (220, 100)), text(label, 48, color="#5b4636", outline=None,
                                                                 shadow=False, align="MiddleLeft")]),
        obj("field", [rect((1, 0.5), (-250, 0), (480, 110)),
                      image("#ffffff", corner=26, outline=INK, outline_width=5, raycast=True),
                      {"type": "InputField", "fields": {"contentType": "IntegerNumber", "characterLimit": 11,
                                                        "textComponent": {"ref": "panel/" + name + "/field/text"},
                                                        "placeholder": {"ref": "panel/" + name + "/field/placeholder"}}}],
            [obj("placeholder", [stretch((24, 0)), text(placeholder, 46, color="#b8ab98", outline=None, shadow=False,
                                                        align="MiddleLeft")]),
             obj("text", [stretch((24, 0)), text("", 50, color=INK, outline=None, shadow=False,
                                                  align="MiddleLeft")])]),
    ])


def cheat_panel():
    """The developer panel lives inside the popup manager (not a template): a canvas of its own above the
    popups, hidden until the hidden sequence shows it."""
    P = "cheat/panel"
    panel = obj("panel", [rect((0.5, 0.5), (0, 0), (900, 960))] + card((900, 960), "#e8eef5"), [
        ribbon("DEVELOPER", 640, color="#5f6779", shade="#3b4150", y=60),
        input_row("level", "Level", -200, "e.g. 12"),
        input_row("world", "World", -360, "e.g. 1"),
        button("ok", P + "/ok", "SET LEVEL", "green", [call("PopupCheat", "OkOnclick", "cheat")], (0, 380), (560, 130),
               anchor=(0.5, 0), label_size=50),
        button("remove-ads", P + "/remove-ads", "REMOVE ADS", "orange",
               [call("PopupCheat", "RemoveAdsOnclick", "cheat")], (0, 230), (560, 130), anchor=(0.5, 0),
               label_size=50),
        button("close", P + "/close", "CLOSE", "grey", [call("PopupCheat", "CloseOnlick", "cheat")], (0, 95),
               (360, 100), anchor=(0.5, 0), label_size=42),
    ])
    # the inputs' references are from the cheat object's own panel
    for row in panel["children"][1:3]:
        f = row["children"][1]["components"][2]["fields"]
        f["textComponent"] = {"ref": "cheat/" + f["textComponent"]["ref"]}
        f["placeholder"] = {"ref": "cheat/" + f["placeholder"]["ref"]}
    return obj("cheat", [stretch(), {"type": "Canvas", "fields": {"sortingOrder": 40}},
                         image("#00000099", raycast=True),
                         {"type": "PopupCheat", "fields": {"m_inputLevel": {"ref": P + "/level/field"},
                                                           "m_inputWorld": {"ref": P + "/world/field"}}}],
               [panel], active=False)


def popup_manager():
    corners = {"top-left": ((0, 1), (0, 1)), "top-right": ((1, 1), (1, 1)), "bottom-left": ((0, 0), (0, 0)),
               "bottom-right": ((1, 0), (1, 0))}
    buttons = []
    # The screens keep their own corner buttons (home's collection and settings, the game's home and
    # replay) at least 36 units from the edges; the hidden buttons stay inside that strip so they never
    # take a press from a button the player can see.
    for name in ("top-left", "top-right", "bottom-right"):
        anchor, pivot = corners[name]
        buttons.append(obj("cheat-" + name, [rect(anchor, (0, 0), (36, 36), pivot=pivot),
                                             image("#00000000", raycast=True), {"type": "Button"}]))
    return {"name": "PopupManager",
            "components": [stretch(), {"type": "Canvas", "fields": {"sortingOrder": 20}},
                           {"type": "PopupManager", "fields": {
                               "m_mask": {"ref": "mask"},
                               "m_skins": {"prefab": "popups/skins"}, "m_setting": {"prefab": "popups/setting"},
                               "m_lose": {"prefab": "popups/lose"}, "m_win": {"prefab": "popups/win"},
                               "m_update": {"prefab": "popups/update"}, "m_rescue": {"prefab": "popups/rescue"},
                               "m_boss": {"prefab": "popups/boss"}, "m_collection": {"prefab": "popups/collection"},
                               "m_cheat": {"ref": "cheat"},
                               # the order of the hidden sequence: top left, then top right, then bottom right
                               "m_cheatButtons": [{"ref": "cheat-top-left"}, {"ref": "cheat-top-right"},
                                                  {"ref": "cheat-bottom-right"}],
                               "m_openSound": "popup"}}],
            "children": buttons + [obj("mask", [stretch(), image("#1a1230a6", raycast=True)], active=False),
                                   cheat_panel()]}


def main():
    for name, shapes in ICONS.items():
        write_json("content/sprites/%s.json" % name, {"name": name, "shapes": shapes}, compact=True)
    write_json("content/popups/items/boss-item.json", win_boss_item())
    write_json("content/popups/items/collection-item.json", collection_item())
    write_json("content/popups/items/skin-item.json", skin_item())
    write_json("content/popups/win.json", win_popup())
    write_json("content/popups/lose.json", lose_popup())
    write_json("content/popups/rescue.json", rescue_popup())
    write_json("content/popups/boss.json", boss_popup())
    write_json("content/popups/collection.json", collection_popup())
    write_json("content/popups/skins.json", skins_popup())
    write_json("content/popups/setting.json", setting_popup())
    write_json("content/popups/update.json", update_popup())
    write_json("content/popups/popup-manager.json", popup_manager())
    print("wrote the popup sprites and templates")


if __name__ == "__main__":
    main()
