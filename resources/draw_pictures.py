#!/usr/bin/env python3
"""Draws the program's pictures (PNG) with nothing but the standard library.

Run from the repository root: python3 resources/draw_pictures.py
The pictures are committed; run this again only to change them.
"""
import math
import struct
import zlib
from pathlib import Path

OUT = Path(__file__).resolve().parent
SS = 4  # supersampling per axis


def write_png(path, w, h, pixels):
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    path.write_bytes(png)


def inside_polygon(x, y, pts):
    hit = False
    j = len(pts) - 1
    for i in range(len(pts)):
        xi, yi = pts[i]
        xj, yj = pts[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            hit = not hit
        j = i
    return hit


def render(w, h, shapes):
    """shapes: list of (test(x, y) -> bool, (r, g, b, a)); later shapes paint over earlier ones."""
    rows = []
    for py in range(h):
        row = []
        for px in range(w):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SS):
                for sx in range(SS):
                    x = px + (sx + 0.5) / SS
                    y = py + (sy + 0.5) / SS
                    color = (0, 0, 0, 0)
                    for test, c in shapes:
                        if test(x, y):
                            color = c
                    a = color[3] / 255
                    acc[0] += color[0] * a
                    acc[1] += color[1] * a
                    acc[2] += color[2] * a
                    acc[3] += a
            n = SS * SS
            alpha = acc[3] / n
            if alpha > 0:
                row.append(tuple(int(round(acc[i] / acc[3])) for i in range(3)) + (int(round(alpha * 255)),))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def poly(pts):
    return lambda x, y: inside_polygon(x, y, pts)


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def star(cx, cy, r_out, r_in, points=5):
    pts = []
    for i in range(points * 2):
        r = r_out if i % 2 == 0 else r_in
        a = -math.pi / 2 + i * math.pi / points
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return poly(pts)


GOLD = (236, 176, 32, 255)
DARK = (60, 60, 70, 255)
GREEN = (40, 150, 70, 255)
BLUE = (40, 100, 180, 255)
WHITE = (255, 255, 255, 255)
SAFFRON = (230, 120, 30, 255)


def plus(cx, cy, size, thick, color):
    return [(rect(cx - size, cy - thick, cx + size, cy + thick), color),
            (rect(cx - thick, cy - size, cx + thick, cy + size), color)]


# --- Pictures with gradients: a colour function per point instead of flat shapes.

def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def clamp01(t):
    return 0.0 if t < 0 else 1.0 if t > 1 else t


def smooth(e0, e1, x):
    t = clamp01((x - e0) / (e1 - e0))
    return t * t * (3 - 2 * t)


def gradient(stops, y):
    """stops: [(y, (r, g, b))] in increasing y; smooth between neighbours."""
    for (y0, c0), (y1, c1) in zip(stops, stops[1:]):
        if y <= y1:
            return mix(c0, c1, smooth(y0, y1, y) if y >= y0 else 0)
    return stops[-1][1]


def opaque(c):
    return tuple(int(round(v)) for v in c) + (255,)


def render_fn(w, h, colour_at):
    """Like render, with colour_at(x, y) -> (r, g, b, a) giving the colour of each sample."""
    rows = []
    for py in range(h):
        row = []
        for px in range(w):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SS):
                for sx in range(SS):
                    r, g, b, a = colour_at(px + (sx + 0.5) / SS, py + (sy + 0.5) / SS)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            if acc[3] > 0:
                row.append(tuple(int(round(acc[i] / acc[3])) for i in range(3)) + (int(round(acc[3] / (SS * SS))),))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def shifted(test, dx, dy):
    return lambda x, y: test(x + dx, y + dy)


def lotus(cx, base, size, petal, tip):
    """A lotus flower standing on `base` with its leaf below: shapes for render."""
    shapes = [(poly([(cx - 2.2 * size, base + 1.6), (cx + 2.2 * size, base + 1.6),
                     (cx + 2.6 * size, base + 3.2), (cx - 2.6 * size, base + 3.2)]), (118, 164, 112, 255))]
    for angle, colour in ((-62, petal), (62, petal), (-34, tip), (34, tip), (0, petal)):
        a = math.radians(angle)
        reach = size * (1.7 if angle == 0 else 1.5)
        sx, sy = math.sin(a), -math.cos(a)
        mx, my = cx + sx * reach * 0.5, base + sy * reach * 0.5
        side = size * 0.42
        shapes.append((poly([(cx, base), (mx - sy * side, my + sx * side), (cx + sx * reach, base + sy * reach),
                             (mx + sy * side, my - sx * side)]), colour + (255,)))
    return shapes


# --- The play bar: a sunset over soft hills and still water. The window shows its bottom 74 rows
# behind the search box and the buttons, so everything below the sky stays pale and calm.

SKY = [(0, (92, 62, 128)), (24, (168, 94, 140)), (44, (234, 134, 120)), (60, (250, 180, 124)),
       (72, (255, 214, 152))]
SUN = (700, 67, 19)  # centre x, y and radius
CLOUDS = [(180, 36, 130, 3.5), (440, 29, 160, 3.0), (860, 42, 120, 3.0), (580, 49, 90, 2.2), (90, 52, 70, 2.0)]
SHORE = 86


def far_hill(x):
    return 66 + 4 * math.sin(x / 70 + 0.5) + 3 * math.sin(x / 29 + 1.3) + 1.5 * math.sin(x / 13)


def near_hill(x):
    return 76 + 4.5 * math.sin(x / 110 + 2) + 2.5 * math.sin(x / 41 + 0.7)


def sky(x, y):
    c = gradient(SKY, y)
    d = math.hypot(x - SUN[0], (y - SUN[1]) * 1.6)
    c = mix(c, (255, 226, 170), 0.55 * math.exp(-(d / 90) ** 2))
    for cx, cy, rx, ry in CLOUDS:
        e = ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2
        if e < 1:
            c = mix(c, (255, 206, 196), 0.38 * (1 - e) ** 1.5)
    sun = clamp01(SUN[2] - math.hypot(x - SUN[0], y - SUN[1]) + 0.5)
    return mix(c, (255, 242, 200), sun)


def water(x, y):
    c = mix((247, 200, 160), (252, 226, 186), (y - SHORE) / (100 - SHORE))
    glint = 0.5 * math.exp(-((x - SUN[0]) / 40) ** 2) * (0.6 + 0.4 * math.sin(y * 1.9))
    c = mix(c, (255, 238, 196), glint)
    ripple = 0.5 + 0.5 * math.sin(y * 2.6 + math.sin(x / 37) * 1.5)
    return mix(c, (255, 236, 210), 0.18 * ripple ** 6)


def playbar_pixel(px, py):
    """One pixel; the hill and shore edges are blended by how much of the pixel they cover."""
    x = px + 0.5
    c = sky(x, py + 0.5)
    h1 = far_hill(x)
    c = mix(c, mix((206, 140, 150), (222, 160, 150), clamp01((py - h1) / 14)), clamp01(py + 1 - h1))
    h2 = near_hill(x)
    c = mix(c, mix((232, 176, 148), (240, 196, 160), clamp01((py - h2) / 10)), clamp01(py + 1 - h2))
    return mix(c, water(x, py + 0.5), clamp01(py + 1 - SHORE))


def draw_playbar():
    w, h = 1000, 100
    rows = [[playbar_pixel(px, py) for px in range(w)] for py in range(h)]
    # Two lotus flowers at the right end, where no button covers them.
    for cx, base, size in ((932, 93, 7), (968, 96, 4.5)):
        x0, x1 = int(cx - 3 * size), int(cx + 3 * size) + 1
        y0, y1 = int(base - 2 * size), min(h, int(base + 4))
        shapes = [(shifted(test, x0, y0), c) for test, c in lotus(cx, base, size, (236, 138, 162), (248, 196, 206))]
        for j, row in enumerate(render(x1 - x0, y1 - y0, shapes)):
            for i, (r, g, b, a) in enumerate(row):
                rows[y0 + j][x0 + i] = mix(rows[y0 + j][x0 + i], (r, g, b), a / 255)
    return [[opaque(c) for c in row] for row in rows]


def draw_shadow(w, h):
    """A grey band fading to transparent downwards (the shadow under the play bar)."""
    return [[(80, 80, 80, int(round(110 * (1 - (py + 0.5) / h) ** 2)))] * w for py in range(h)]


def icon_at(x, y):
    """The program icon: a lotus before the setting sun, on a round sunset sky."""
    colour = None
    for test, c in lotus(16, 25, 6.6, (208, 74, 124), (244, 160, 190))[1:]:
        if test(x, y):
            colour = c
    if colour:
        return colour
    if (x - 16) ** 2 + (y - 16) ** 2 > 15.2 ** 2:
        return (0, 0, 0, 0)
    if y > 22:
        return opaque(water(SUN[0] + (x - 16) * 3, SHORE + (y - 22) * 2))
    if (x - 16) ** 2 + (y - 14) ** 2 <= 5.5 ** 2:
        return (255, 236, 184, 255)
    return opaque(gradient([(0, (112, 66, 132)), (10, (196, 96, 132)), (22, (250, 170, 118))], y))


def stop_at(x, y):
    return DARK if max(abs(x - 9.5), abs(y - 9.5)) <= 5.5 else (0, 0, 0, 0)


def ring(cx, cy, r_out, r_in):
    return lambda x, y: r_in * r_in <= (x - cx) ** 2 + (y - cy) ** 2 <= r_out * r_out


def line(x0, y0, x1, y1, half):
    """A stroke of half-width `half` from (x0, y0) to (x1, y1)."""
    dx, dy = x1 - x0, y1 - y0
    length = math.hypot(dx, dy)
    nx, ny = -dy / length * half, dx / length * half
    return poly([(x0 + nx, y0 + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)])


def toolbar_icons():
    """The play bar's command pictures (20 x 20), dark strokes for the bar's light picture; used
    where the desktop's icon theme has none."""
    def left(x0, x1):
        return poly([(x1, 4), (x1, 16), (x0, 10)])

    def right(x0, x1):
        return poly([(x0, 4), (x0, 16), (x1, 10)])

    def chevron(x0, x1, half=1.3):
        return [(line(x1, 4, x0, 10, half), DARK), (line(x0, 10, x1, 16, half), DARK)]

    icons = {
        "tb_back.png": chevron(4, 10) + chevron(10, 16),
        "tb_forward.png": chevron(16, 10) + chevron(10, 4),
        "tb_first.png": [(rect(4, 4, 6, 16), DARK), (left(6, 16), DARK)],
        "tb_previous.png": [(left(2, 10), DARK), (left(10, 18), DARK)],
        "tb_next.png": [(right(2, 10), DARK), (right(10, 18), DARK)],
        "tb_pause.png": [(rect(5, 4, 8.5, 16), DARK), (rect(11.5, 4, 15, 16), DARK)],
        "tb_play.png": [(right(5, 16), DARK)],
        "tb_search.png": [(ring(8.5, 8.5, 6, 4), DARK), (line(12.5, 12.5, 17.5, 17.5, 1.6), DARK)],
        "tb_list.png": [(rect(3, y, 5, y + 2), DARK) for y in (4, 9, 14)]
                       + [(rect(7, y, 17, y + 2), DARK) for y in (4, 9, 14)],
        "tb_about.png": [(ring(10, 10, 8.5, 6.8), DARK), (circle(10, 6, 1.3), DARK), (rect(9, 8.5, 11, 15), DARK)],
    }
    return {name: (20, 20, shapes) for name, shapes in icons.items()}


def draw_all():
    pictures = toolbar_icons()
    pictures["fav.png"] = (24, 24, [(star(12, 12.5, 11, 4.6), GOLD)])
    pictures["addfav.png"] = (30, 28, [(star(13, 15, 12, 5), GOLD)] + plus(24, 6, 5, 1.4, GREEN))
    pictures["addfav24.png"] = (24, 24, [(star(10.5, 13, 10, 4.2), GOLD)] + plus(19.5, 5, 4.2, 1.2, GREEN))
    pictures["download.png"] = (32, 24, [
        (rect(12, 2, 20, 12), BLUE),
        (poly([(6, 11), (26, 11), (16, 21)]), BLUE),
        (rect(4, 21, 28, 23), DARK),
    ])
    pictures["play.png"] = (36, 24, [(circle(18, 12, 11), GREEN), (poly([(14, 6), (14, 18), (25, 12)]), WHITE)])
    pictures["document.png"] = (24, 24, [
        (poly([(4, 1), (15, 1), (20, 6), (20, 23), (4, 23)]), (245, 245, 240, 255)),
        (poly([(15, 1), (15, 6), (20, 6)]), (200, 200, 200, 255)),
    ] + [(rect(7, y, 17, y + 1), DARK) for y in (9, 12, 15, 18)])
    pictures["openlyrics24.png"] = (24, 24, [
        (poly([(1, 4), (11.5, 6), (11.5, 22), (1, 20)]), (250, 248, 235, 255)),
        (poly([(12.5, 6), (23, 4), (23, 20), (12.5, 22)]), (250, 248, 235, 255)),
        (rect(11.5, 6, 12.5, 22), SAFFRON),
    ] + [(rect(3, y, 10, y + 0.8), DARK) for y in (9, 12, 15)] + [(rect(14, y, 21, y + 0.8), DARK) for y in (9, 12, 15)])
    pictures["blank.png"] = (1, 1, [])
    # The sources' logo: a lotus of five petals over a line.
    petals = []
    for i, angle in enumerate((-60, -30, 0, 30, 60)):
        a = math.radians(angle)
        cx, cy = 60 + 26 * math.sin(a), 52 - 26 * math.cos(a)
        petals.append((poly([(60, 60), (cx - 9 * math.cos(a), cy - 9 * math.sin(a)),
                             (60 + 40 * math.sin(a), 52 - 40 * math.cos(a)),
                             (cx + 9 * math.cos(a), cy + 9 * math.sin(a))]),
                       SAFFRON if i % 2 == 0 else GOLD))
    pictures["logo.png"] = (120, 80, petals + [(rect(20, 64, 100, 68), DARK)])
    # The author's portrait, drawn as a calm silhouette.
    pictures["ktw.png"] = (120, 150, [
        (rect(0, 0, 120, 150), (225, 215, 195, 255)),
        (poly([(18, 150), (26, 112), (60, 98), (94, 112), (102, 150)]), (200, 110, 40, 255)),
        (rect(52, 84, 68, 104), (150, 110, 80, 255)),
        (circle(60, 62, 26), (160, 120, 88, 255)),
        (poly([(34, 56), (40, 36), (60, 30), (80, 36), (86, 56), (60, 44)]), (60, 50, 45, 255)),
    ])
    for name, (w, h, shapes) in pictures.items():
        write_png(OUT / name, w, h, render(w, h, shapes))
    # The main window's play bar, the shadow below it, the stop button and the program icon.
    write_png(OUT / "playbar.png", 1000, 100, draw_playbar())
    write_png(OUT / "shadow.png", 887, 17, draw_shadow(887, 17))
    write_png(OUT / "stop.png", 19, 19, render_fn(19, 19, stop_at))
    write_png(OUT / "vdp.png", 32, 32, render_fn(32, 32, icon_at))


if __name__ == "__main__":
    draw_all()
