#!/usr/bin/env python3
"""Writes the floor themes a level may be played on (content/sprites/floor-*.json), beside the stage's own
cream tiles (content/sprites/floor.json).

Every floor is 12 x 21 world units, the board at zoom 1 with a margin; the camera view scales it with the
zoom. The themes keep the tiles' soft, low-contrast look: the board's things (dark outlines, grey roads,
striped spikes, pink and blue toilets) must stand out on every one of them, so no floor uses a dark or a
saturated colour. Run it from the repository root after a change and commit what it writes:
    python3 tools/art/floor_art.py
"""
import json
import os
import random

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", ".."))
WIDTH, HEIGHT = 12, 21


def r(v):
    return round(v, 3)


def base(fill):
    return {"kind": "roundrect", "center": [0, 0], "size": [WIDTH, HEIGHT], "corner": 0, "fill": fill}


def wood():
    # long boards running across the board, their seams at a different place on every row, with grain
    shapes = [base("#d9b27e")]
    rng = random.Random(7)
    tall = 0.8
    y = -HEIGHT / 2
    row = 0
    while y < HEIGHT / 2:
        cy = y + tall / 2
        shapes.append({"kind": "roundrect", "center": [0, r(cy)], "size": [WIDTH, tall - 0.07], "corner": 0.03,
                       "fill": "#efd3a8" if row % 2 else "#eacb9c"})
        # the grain: a faint line along each board, off its middle
        gy = cy + (0.13 if row % 3 else -0.12)
        shapes.append({"kind": "polyline", "points": [[-WIDTH / 2, r(gy)], [WIDTH / 2, r(gy)]], "width": 0.025,
                       "fill": "#e1bf8c"})
        x = -WIDTH / 2 + (0.7, 2.9, 1.8, 3.6, 0.2)[row % 5]
        while x < WIDTH / 2:
            shapes.append({"kind": "polyline", "points": [[r(x), r(y + 0.06)], [r(x), r(y + tall - 0.06)]],
                           "width": 0.05, "fill": "#d4ab76"})
            x += 4.2
        y += tall
        row += 1
    for _ in range(10):
        cx, cy = rng.uniform(-5.6, 5.6), -HEIGHT / 2 + tall * (rng.randrange(0, int(HEIGHT / tall)) + 0.5)
        shapes.append({"kind": "ellipse", "center": [r(cx), r(cy)], "radii": [0.17, 0.07], "fill": "#dcb583"})
    return shapes


def garden():
    # a mown lawn: wide stripes of two greens, with tufts of grass here and there
    shapes = [base("#cfe7ad")]
    for i in range(-4, 4):
        if i % 2 == 0:
            shapes.append({"kind": "roundrect", "center": [r(0.75 + 1.5 * i), 0], "size": [1.5, HEIGHT],
                           "corner": 0, "fill": "#c4e09f"})
    rng = random.Random(11)
    for _ in range(26):
        x, y = rng.uniform(-5.6, 5.4), rng.uniform(-10, 10)
        for dx, lean, tall in ((0, -0.08, 0.26), (0.13, 0, 0.34), (0.26, 0.08, 0.24)):
            shapes.append({"kind": "polyline", "points": [[r(x + dx), r(y)], [r(x + dx + lean), r(y + tall)]],
                           "width": 0.06, "fill": "#a8cf7e"})
    for _ in range(8):
        x, y = rng.uniform(-5.4, 5.4), rng.uniform(-9.6, 9.6)
        shapes.append({"kind": "circle", "center": [r(x), r(y)], "radius": 0.09, "fill": "#fdf6e3"})
        shapes.append({"kind": "circle", "center": [r(x), r(y)], "radius": 0.035, "fill": "#f4cf5a"})
    return shapes


def mint():
    # small bathroom tiles in two mints with a pale grout, every fifth row a border of darker tiles
    shapes = [base("#e9f6f1")]
    size = 0.75
    rows = int(HEIGHT / size) + 1
    cols = int(WIDTH / size)
    for j in range(rows):
        y = -HEIGHT / 2 + size * (j + 0.5)
        for i in range(cols):
            x = -WIDTH / 2 + size * (i + 0.5)
            if j % 5 == 2:
                fill = "#bfe3d6"
            else:
                fill = "#d3eee4" if (i + j) % 2 else "#dcf2ea"
            shapes.append({"kind": "roundrect", "center": [r(x), r(y)], "size": [0.68, 0.68], "corner": 0.08,
                           "fill": fill})
    return shapes


def write(name, shapes):
    path = os.path.join(ROOT, "content", "sprites", name + ".json")
    lines = ["{", '  "name": "%s",' % name, '  "shapes": [']
    for i, shape in enumerate(shapes):
        lines.append("    " + json.dumps(shape, separators=(", ", ": ")) + ("," if i + 1 < len(shapes) else ""))
    lines += ["  ]", "}"]
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    write("floor-wood", wood())
    write("floor-garden", garden())
    write("floor-mint", mint())
