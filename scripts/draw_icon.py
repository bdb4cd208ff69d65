#!/usr/bin/env python3
"""Draws the program icon for the desktop: a lotus before the setting sun on a round sunset sky,
the window's own picture (resources/vdp.png) drawn as vectors.

Writes packaging/icons/org.veladrin.Player.svg and renders it with rsvg-convert (librsvg2-bin,
installed by scripts/setup.sh) into packaging/icons/<size>/org.veladrin.Player.png for every size
the icon theme gets. The outputs are committed; run this again only to change the icon:

    python3 scripts/draw_icon.py
"""
import math
import shutil
import subprocess
import sys
from pathlib import Path

APP_ID = "org.veladrin.Player"
SIZES = (16, 22, 24, 32, 48, 64, 128, 256, 512)
OUT = Path(__file__).resolve().parent.parent / "packaging" / "icons"

# The picture is drawn on a 32 x 32 grid, the window icon's own size.
CENTRE, RADIUS = 16.0, 15.2
HORIZON = 22.0
SUN = (16.0, 14.0, 5.5)
LOTUS_BASE, LOTUS_SIZE = 25.0, 6.6
PETAL, PETAL_TIP = "#d04a7c", "#f4a0be"


def rgb(r, g, b):
    return f"#{r:02x}{g:02x}{b:02x}"


def num(v):
    return f"{v:.3f}".rstrip("0").rstrip(".")


def petal(angle_deg, reach, side):
    """One petal from the lotus's base to its tip, rounded by two quadratic curves."""
    a = math.radians(angle_deg)
    sx, sy = math.sin(a), -math.cos(a)
    cx, base = CENTRE, LOTUS_BASE
    tip = (cx + sx * reach, base + sy * reach)
    mid = (cx + sx * reach * 0.5, base + sy * reach * 0.5)
    # A quadratic curve reaches half way to its control point: twice the half-width, a little less
    # so the petal stays slim.
    bulge = side * 1.7
    left = (mid[0] - sy * bulge, mid[1] + sx * bulge)
    right = (mid[0] + sy * bulge, mid[1] - sx * bulge)
    return (f"M{num(cx)} {num(base)} Q{num(left[0])} {num(left[1])} {num(tip[0])} {num(tip[1])} "
            f"Q{num(right[0])} {num(right[1])} {num(cx)} {num(base)}Z")


def lotus():
    paths = []
    for angle, colour in ((-62, PETAL), (62, PETAL), (-34, PETAL_TIP), (34, PETAL_TIP), (0, PETAL)):
        reach = LOTUS_SIZE * (1.7 if angle == 0 else 1.5)
        paths.append(f'<path d="{petal(angle, reach, LOTUS_SIZE * 0.42)}" fill="{colour}"/>')
    return "\n    ".join(paths)


def ripples():
    lines = []
    for y, half in ((24.2, 9.0), (26.6, 10.5), (29.0, 8.0)):
        lines.append(f'<path d="M{num(CENTRE - half)} {num(y)} H{num(CENTRE + half)}" stroke="#fff0dc" '
                     f'stroke-width="0.45" stroke-linecap="round" opacity="0.55"/>')
    return "\n    ".join(lines)


def svg():
    sky_top, sky_mid, sky_low = rgb(112, 66, 132), rgb(196, 96, 132), rgb(250, 170, 118)
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="512" height="512" viewBox="0 0 32 32">
  <title>Veladrin Player</title>
  <defs>
    <linearGradient id="sky" x1="0" y1="0" x2="0" y2="{num(HORIZON)}" gradientUnits="userSpaceOnUse">
      <stop offset="0" stop-color="{sky_top}"/>
      <stop offset="{num(10 / HORIZON)}" stop-color="{sky_mid}"/>
      <stop offset="1" stop-color="{sky_low}"/>
    </linearGradient>
    <linearGradient id="water" x1="0" y1="{num(HORIZON)}" x2="0" y2="32" gradientUnits="userSpaceOnUse">
      <stop offset="0" stop-color="{rgb(247, 200, 160)}"/>
      <stop offset="1" stop-color="{rgb(252, 226, 186)}"/>
    </linearGradient>
    <radialGradient id="glow" cx="{num(SUN[0])}" cy="{num(SUN[1])}" r="{num(SUN[2] * 2.2)}" gradientUnits="userSpaceOnUse">
      <stop offset="0.45" stop-color="{rgb(255, 226, 170)}" stop-opacity="0.8"/>
      <stop offset="1" stop-color="{rgb(255, 226, 170)}" stop-opacity="0"/>
    </radialGradient>
    <clipPath id="disc">
      <circle cx="{num(CENTRE)}" cy="{num(CENTRE)}" r="{num(RADIUS)}"/>
    </clipPath>
  </defs>
  <g clip-path="url(#disc)">
    <rect x="0" y="0" width="32" height="{num(HORIZON)}" fill="url(#sky)"/>
    <circle cx="{num(SUN[0])}" cy="{num(SUN[1])}" r="{num(SUN[2] * 2.2)}" fill="url(#glow)"/>
    <circle cx="{num(SUN[0])}" cy="{num(SUN[1])}" r="{num(SUN[2])}" fill="{rgb(255, 236, 184)}"/>
    <rect x="0" y="{num(HORIZON)}" width="32" height="{num(32 - HORIZON)}" fill="url(#water)"/>
    <ellipse cx="{num(CENTRE)}" cy="27" rx="2.6" ry="5" fill="{rgb(255, 238, 196)}" opacity="0.7"/>
    {ripples()}
    {lotus()}
  </g>
  <circle cx="{num(CENTRE)}" cy="{num(CENTRE)}" r="{num(RADIUS - 0.2)}" fill="none" stroke="{rgb(80, 40, 90)}"
          stroke-width="0.4" opacity="0.35"/>
</svg>
"""


def main():
    renderer = shutil.which("rsvg-convert")
    if not renderer:
        sys.exit("draw_icon: rsvg-convert is missing (scripts/setup.sh installs librsvg2-bin)")
    OUT.mkdir(parents=True, exist_ok=True)
    source = OUT / f"{APP_ID}.svg"
    source.write_text(svg(), encoding="utf-8")
    for size in SIZES:
        folder = OUT / str(size)
        folder.mkdir(exist_ok=True)
        subprocess.run([renderer, "-w", str(size), "-h", str(size), "-o", str(folder / f"{APP_ID}.png"),
                        str(source)], check=True)


if __name__ == "__main__":
    main()
