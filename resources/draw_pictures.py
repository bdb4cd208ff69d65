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


def draw_all():
    pictures = {}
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


if __name__ == "__main__":
    draw_all()
