#!/usr/bin/env python3
"""Writes the two things a character steps on to open doors, so that a player tells them apart at a glance
and sees whose each one is:

- the switch (content/skeletons/switch.json) stays a round push button on a low base; this adds the owner's
  figure, the one on the owner's toilet, on top of the button, so it sinks with the button;
- the plate (content/skeletons/plate.json) is a flat, wide, square-cornered pad sunk in a floor frame, with
  grip ridges and the owner's figure on it; pressed, the pad sinks and lights up.

Both skeletons have the skins "2" (the boy's, blue) and "1" (the girl's, pink) and the animations "off" and
"on". The plate is drawn at the size of its collider (1.3 x 0.8). Run it from the repository root after a
change and commit what it writes:   python3 tools/art/pad_art.py
"""
import json
import os

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", ".."))
INK = "#2b2233"

# the owner's colours: (side, light, dark, lit, lit centre, glow)
COLOURS = {
    "2": ("#9dbdf0", "#d9e8ff", "#3f65a8", "#7ab8ff", "#3d8bff", "#5fa8ff"),
    "1": ("#f09cc4", "#ffd9ea", "#b04a7e", "#ff8cc6", "#ff5fa8", "#ff7fbd"),
}
KIND = {"2": "toilet-boy", "1": "toilet-girl"}


def emblem(skin, cx, cy, scale, sy=1.0, fill="#ffffff"):
    """The owner's figure from the toilet's emblem, centred on (cx, cy), scaled, squashed by sy in y."""
    with open(os.path.join(ROOT, "content", "sprites", KIND[skin] + ".json")) as f:
        shapes = json.load(f)["shapes"]
    # the figure follows the emblem's two discs (centre 0, 0.39)
    start = next(i for i, s in enumerate(shapes) if s["kind"] == "circle" and s.get("radius") == 0.255) + 1
    out = []

    def at(p):
        return [round(cx + (p[0]) * scale, 3), round(cy + (p[1] - 0.39) * scale * sy, 3)]

    for s in shapes[start:]:
        t = dict(s)
        t["fill"] = fill
        if "outline" in t:
            t["outline"] = fill
            t["outlineWidth"] = round(t["outlineWidth"] * scale, 3)
        if s["kind"] == "circle":
            t["kind"] = "ellipse"
            t["center"] = at(s["center"])
            t["radii"] = [round(s["radius"] * scale, 3), round(s["radius"] * scale * sy, 3)]
            del t["radius"]
        elif s["kind"] == "roundrect":
            t["center"] = at(s["center"])
            t["size"] = [round(s["size"][0] * scale, 3), round(s["size"][1] * scale * sy, 3)]
            t["corner"] = round(s["corner"] * scale * min(1.0, sy), 3)
        elif s["kind"] == "polygon":
            t["points"] = [at(p) for p in s["points"]]
        out.append(t)
    return out


def rr(cx, cy, w, h, corner, fill, outline=None, width=0.0):
    s = {"kind": "roundrect", "center": [cx, cy], "size": [w, h], "corner": corner, "fill": fill}
    if outline:
        s["outline"] = outline
        s["outlineWidth"] = width
    return s


def switch():
    path = os.path.join(ROOT, "content", "skeletons", "switch.json")
    with open(path) as f:
        data = json.load(f)
    slots = [s for s in data["slots"] if s["name"] != "emblem"]
    at = next(i for i, s in enumerate(slots) if s["name"] == "button") + 1
    slots.insert(at, {"name": "emblem", "bone": "button", "attachment": "emblem"})
    data["slots"] = slots
    for skin in data["skins"]:
        skin["attachments"] = [a for a in skin["attachments"] if a["slot"] != "emblem"]
        if skin["name"] in COLOURS:
            # on the button's top face (an ellipse 0.35 x 0.2 around y 0.15), seen at the same slant
            dark = COLOURS[skin["name"]][2]
            disc = {"kind": "ellipse", "center": [0.03, 0.15], "radii": [0.19, 0.115], "fill": dark}
            skin["attachments"].append({"slot": "emblem", "name": "emblem",
                                        "shapes": [disc] + emblem(skin["name"], 0.03, 0.15, 0.72, sy=0.6)})
    write(path, data)


def plate():
    bones = [{"name": "root"}, {"name": "pad", "parent": "root", "y": 0.0}, {"name": "flash", "parent": "root"}]
    slots = [
        {"name": "shadow", "bone": "root", "attachment": "shadow"},
        {"name": "glow", "bone": "root"},
        {"name": "frame", "bone": "root", "attachment": "frame"},
        {"name": "pad", "bone": "pad", "attachment": "pad_off"},
        {"name": "emblem", "bone": "pad", "attachment": "emblem"},
        {"name": "flash", "bone": "flash"},
    ]
    skins = [{"name": "default", "attachments": [
        {"slot": "shadow", "name": "shadow", "shapes": [rr(0, -0.07, 1.38, 0.84, 0.2, "#2b223326")]}]}]
    for name, (side, light, dark, lit, litc, glow) in COLOURS.items():
        def pad(top, ridge, face):
            shapes = [rr(0, -0.035, 1.1, 0.6, 0.1, face, INK, 0.04),  # its edge, seen below the top
                      rr(0, 0.0, 1.1, 0.56, 0.1, top, INK, 0.04)]
            for x in (-0.42, 0.42):  # grip ridges at both ends: a plate is stood on, not pushed
                for dx in (-0.05, 0.05):
                    shapes.append({"kind": "polyline", "points": [[round(x + dx, 3), -0.16], [round(x + dx, 3), 0.16]],
                                   "width": 0.035, "fill": ridge})
            shapes.append({"kind": "polyline", "points": [[-0.44, 0.22], [0.44, 0.22]], "width": 0.03,
                           "fill": "#ffffffb3"})
            return shapes

        skins.append({"name": name, "attachments": [
            {"slot": "frame", "name": "frame", "shapes": [
                rr(0, -0.05, 1.3, 0.76, 0.14, side, INK, 0.05),
                rr(0, 0.0, 1.3, 0.72, 0.14, dark, INK, 0.05)]},
            {"slot": "pad", "name": "pad_off", "shapes": pad(light, side, side)},
            {"slot": "pad", "name": "pad_on", "shapes": pad(lit, litc, litc)},
            {"slot": "emblem", "name": "emblem", "shapes": [
                {"kind": "ellipse", "center": [0, 0.0], "radii": [0.2, 0.2], "fill": dark, "outline": INK,
                 "outlineWidth": 0.03}] + emblem(name, 0, 0.0, 0.62)},
            {"slot": "glow", "name": "glow", "shapes": [
                {"kind": "roundrect", "center": [0, 0], "size": [1.46, 0.92], "corner": 0.22, "filled": False,
                 "outline": glow + "99", "outlineWidth": 0.09},
                {"kind": "roundrect", "center": [0, 0], "size": [1.62, 1.06], "corner": 0.28, "filled": False,
                 "outline": glow + "44", "outlineWidth": 0.07}]},
            {"slot": "flash", "name": "flash", "shapes": [
                {"kind": "roundrect", "center": [0, 0], "size": [1.34, 0.8], "corner": 0.18, "filled": False,
                 "outline": "#ffffff", "outlineWidth": 0.06}]},
        ]})
    animations = [
        {"name": "off", "timelines": [
            {"bone": "pad", "type": "translate", "keys": [{"time": 0, "x": 0, "y": -0.05, "curve": "smooth"},
                                                          {"time": 0.15, "x": 0, "y": 0}]},
            {"slot": "pad", "type": "attachment", "keys": [{"time": 0, "name": "pad_off"}]},
            {"slot": "glow", "type": "attachment", "keys": [{"time": 0, "name": None}]},
            {"slot": "flash", "type": "attachment", "keys": [{"time": 0, "name": None}]}]},
        {"name": "on", "timelines": [
            {"bone": "pad", "type": "translate", "keys": [{"time": 0, "x": 0, "y": 0, "curve": "smooth"},
                                                          {"time": 0.06, "x": 0, "y": -0.07, "curve": "smooth"},
                                                          {"time": 0.2, "x": 0, "y": -0.05}]},
            {"bone": "pad", "type": "scale", "keys": [{"time": 0, "x": 1, "y": 1, "curve": "smooth"},
                                                      {"time": 0.06, "x": 1.03, "y": 0.94, "curve": "smooth"},
                                                      {"time": 0.2, "x": 0.98, "y": 0.97}]},
            {"slot": "pad", "type": "attachment", "keys": [{"time": 0, "name": "pad_off"},
                                                           {"time": 0.04, "name": "pad_on"}]},
            {"slot": "glow", "type": "attachment", "keys": [{"time": 0, "name": None}, {"time": 0.04, "name": "glow"}]},
            {"slot": "glow", "type": "color", "keys": [{"time": 0.04, "color": "#ffffff00"},
                                                       {"time": 0.1, "color": "#ffffffff"},
                                                       {"time": 0.3, "color": "#ffffffd9"}]},
            {"slot": "flash", "type": "attachment", "keys": [{"time": 0, "name": None}, {"time": 0.04, "name": "flash"},
                                                             {"time": 0.3, "name": None}]},
            {"bone": "flash", "type": "scale", "keys": [{"time": 0.04, "x": 0.95, "y": 0.95},
                                                        {"time": 0.3, "x": 1.3, "y": 1.45}]},
            {"slot": "flash", "type": "color", "keys": [{"time": 0.04, "color": "#ffffffff"},
                                                        {"time": 0.3, "color": "#ffffff00"}]}]},
    ]
    write(os.path.join(ROOT, "content", "skeletons", "plate.json"),
          {"bones": bones, "slots": slots, "skins": skins, "animations": animations})


def write(path, data):
    """One line per shape and per key list, as the other skeletons are laid out."""
    def dump(o, indent):
        pad = "  " * indent
        if isinstance(o, dict):
            if all(not isinstance(v, (dict, list)) or k in ("center", "size", "radii", "points", "keys")
                   for k, v in o.items()):
                return json.dumps(o, separators=(", ", ": "))
            items = [pad + "  " + json.dumps(k) + ": " + dump(v, indent + 1) for k, v in o.items()]
            return "{\n" + ",\n".join(items) + "\n" + pad + "}"
        if isinstance(o, list):
            if all(not isinstance(v, (dict, list)) for v in o):
                return json.dumps(o, separators=(", ", ": "))
            items = [pad + "  " + dump(v, indent + 1) for v in o]
            return "[\n" + ",\n".join(items) + "\n" + pad + "]"
        return json.dumps(o)
    with open(path, "w") as f:
        f.write(dump(data, 0) + "\n")


if __name__ == "__main__":
    switch()
    plate()
