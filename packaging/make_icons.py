#!/usr/bin/env python3
"""Draws the application's icon, as SVG and as PNG files of the sizes desktops ask for, from one
description of its shapes, so that every size shows the same picture.

The outputs are committed; run this only to change the icon:  python3 make_icons.py [folder]
"""

import math
import os
import struct
import sys
import zlib

SIZES = (16, 24, 32, 48, 64, 128, 256)
SUPERSAMPLE = 4

# On a 256-unit square: a rounded square, three rings for the layers of a demo, and a play
# triangle in front of them.
BACKGROUND = (0x1b, 0x1a, 0x3a)
RINGS = [  # centre x, centre y, outer radius, width, colour
    (128, 128, 104, 14, (0x3b, 0xc9, 0xdb)),
    (128, 128, 80, 14, (0xf5, 0xa6, 0x23)),
    (128, 128, 56, 14, (0xe8, 0x4a, 0x8a)),
]
TRIANGLE = [(108, 96), (108, 160), (164, 128)]
TRIANGLE_COLOUR = (0xff, 0xff, 0xff)
CORNER = 48


def hex_colour(rgb):
    return "#%02x%02x%02x" % rgb


def svg():
    parts = ['<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">',
             f'  <rect x="0" y="0" width="256" height="256" rx="{CORNER}" ry="{CORNER}" fill="{hex_colour(BACKGROUND)}"/>']
    for cx, cy, radius, width, colour in RINGS:
        parts.append(f'  <circle cx="{cx}" cy="{cy}" r="{radius - width / 2:g}" fill="none" '
                     f'stroke="{hex_colour(colour)}" stroke-width="{width}"/>')
    points = " ".join(f"{x},{y}" for x, y in TRIANGLE)
    parts.append(f'  <polygon points="{points}" fill="{hex_colour(TRIANGLE_COLOUR)}"/>')
    parts.append("</svg>")
    return "\n".join(parts) + "\n"


def inside_rounded_square(x, y):
    cx = min(max(x, CORNER), 256 - CORNER)
    cy = min(max(y, CORNER), 256 - CORNER)
    return 0 <= x <= 256 and 0 <= y <= 256 and (x - cx) ** 2 + (y - cy) ** 2 <= CORNER ** 2


def inside_triangle(x, y):
    (ax, ay), (bx, by), (cx, cy) = TRIANGLE
    d1 = (x - bx) * (ay - by) - (ax - bx) * (y - by)
    d2 = (x - cx) * (by - cy) - (bx - cx) * (y - cy)
    d3 = (x - ax) * (cy - ay) - (cx - ax) * (y - ay)
    negative = d1 < 0 or d2 < 0 or d3 < 0
    positive = d1 > 0 or d2 > 0 or d3 > 0
    return not (negative and positive)


def sample(x, y):
    """The colour (with alpha) of one point, in icon units."""
    if not inside_rounded_square(x, y):
        return (0, 0, 0, 0)
    if inside_triangle(x, y):
        return TRIANGLE_COLOUR + (255,)
    for cx, cy, radius, width, colour in RINGS:
        distance = math.hypot(x - cx, y - cy)
        if radius - width <= distance <= radius:
            return colour + (255,)
    return BACKGROUND + (255,)


def raster(size):
    rows = []
    scale = 256.0 / size
    n = SUPERSAMPLE
    for py in range(size):
        row = bytearray([0])  # filter: none
        for px in range(size):
            total = [0, 0, 0, 0]
            for sy in range(n):
                for sx in range(n):
                    r, g, b, a = sample((px + (sx + 0.5) / n) * scale, (py + (sy + 0.5) / n) * scale)
                    total[0] += r * a
                    total[1] += g * a
                    total[2] += b * a
                    total[3] += a
            alpha = total[3]
            if alpha == 0:
                row += bytes(4)
            else:
                row += bytes([round(total[0] / alpha), round(total[1] / alpha), round(total[2] / alpha),
                              round(alpha / (n * n))])
        rows.append(bytes(row))
    return b"".join(rows)


def png(size, pixels):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xffffffff)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(pixels, 9)) + chunk(b"IEND", b"")


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "icons")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "org.lumivera.player.svg"), "w") as out:
        out.write(svg())
    for size in SIZES:
        with open(os.path.join(folder, f"org.lumivera.player-{size}.png"), "wb") as out:
            out.write(png(size, raster(size)))


if __name__ == "__main__":
    main()
