#!/usr/bin/env python3
"""Draws the showcase pictures into pictures/ with nothing but the standard library.

Every picture is computed from formulas (and a 5 x 7 pixel font for the texts), so running
this script again gives the same files:
  sky.png          256 x 128 RGB    night sky gradient with stars, the backdrop
  scales.png       64 x 64 RGB      tileable feather scales, scrolled with texture offset
  eye.png          128 x 128 RGBA   a peacock feather eye with its barbs
  logo.png         240 x 64 RGBA    "PAVO" in gold with a dark outline (not a power of two)
  spark.png        32 x 32 grey     a soft star, drawn as alpha and tinted by the effect colour
  bloom_0..3.png   256 x 256 RGB    four frames of a spiral bloom, stepped by the zoom
  text_*.png       grey             lines of text, alpha only, tinted by the effect colour
"""

import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "pictures")


def write_png(name, width, height, channels, rows):
    """rows: list of bytearrays, top row first, `channels` bytes per pixel."""
    colour_type = {1: 0, 2: 4, 3: 2, 4: 6}[channels]
    raw = b"".join(b"\x00" + bytes(row) for row in rows)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    data = (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


def clamp(v):
    return max(0, min(255, int(round(v))))


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def smooth(e0, e1, x):
    t = max(0.0, min(1.0, (x - e0) / (e1 - e0)))
    return t * t * (3 - 2 * t)


def hash01(x, y, seed):
    n = (x * 374761393 + y * 668265263 + seed * 2147483647) & 0xFFFFFFFF
    n = ((n ^ (n >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((n ^ (n >> 16)) & 0xFFFF) / 65535.0


def sky():
    w, h = 256, 128
    top, middle, bottom = (6, 4, 28), (30, 18, 70), (12, 70, 96)
    rows = []
    for y in range(h):
        t = y / (h - 1)
        base = mix(top, middle, t / 0.6) if t < 0.6 else mix(middle, bottom, (t - 0.6) / 0.4)
        row = bytearray()
        for x in range(w):
            c = list(base)
            # A faint band of light across the sky.
            band = math.exp(-((y - 40 - 18 * math.sin(x / 40.0)) / 14.0) ** 2) * 22
            c = [c[0] + band * 0.6, c[1] + band * 0.4, c[2] + band]
            s = hash01(x, y, 7)
            if s > 0.992:
                glow = 140 + 115 * hash01(y, x, 3)
                c = [max(v, glow) for v in c]
            row += bytes(clamp(v) for v in c)
        rows.append(row)
    write_png("sky.png", w, h, 3, rows)


def scales():
    # Overlapping round scales in rows offset by half a scale; both directions tile.
    w = h = 64
    rows = []
    for y in range(h):
        row = bytearray()
        for x in range(w):
            best = None
            for cy in (-16, 0, 16, 32, 48, 64, 80):
                for cx in (-32, 0, 32, 64, 96):
                    ox = cx + (16 if (cy // 16) % 2 else 0)
                    d = math.hypot((x - ox) / 1.0, (y - cy) / 1.0)
                    if d < 22 and (best is None or cy > best[0]):
                        best = (cy, d)
            d = best[1] if best else 22
            edge = smooth(16, 21, d)
            inner = mix((30, 160, 150), (20, 60, 140), d / 22)
            c = mix(inner, (230, 190, 80), edge * 0.8)
            row += bytes(clamp(v) for v in c)
        rows.append(row)
    write_png("scales.png", w, h, 3, rows)


def eye():
    w = h = 128
    cx, cy = 64.0, 60.0
    rings = [  # (outer radius in ellipse units, colour)
        (0.22, (8, 14, 70)),
        (0.36, (20, 60, 170)),
        (0.46, (30, 170, 200)),
        (0.58, (215, 170, 60)),
        (0.78, (40, 140, 70)),
        (1.00, (110, 70, 40)),
    ]
    rows = []
    for y in range(h):
        row = bytearray()
        for x in range(w):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in (0.25, 0.75):
                for sx in (0.25, 0.75):
                    px, py = x + sx - cx, y + sy - cy
                    e = math.hypot(px / 40.0, (py - 4) / 50.0)
                    if e < 1.0:
                        colour = rings[-1][1]
                        for radius, ring in rings:
                            if e < radius:
                                colour = ring
                                break
                        sheen = 0.85 + 0.15 * math.cos(math.atan2(py, px) * 3)
                        rgba = [c * sheen for c in colour] + [255]
                    else:
                        # Barbs: thin strands radiating from the eye, fading outwards.
                        angle = math.atan2(py, px)
                        r = math.hypot(px, py)
                        strand = abs(math.sin(angle * 40 + r * 0.05))
                        fade = max(0.0, 1.0 - (r - 40) / 26.0)
                        a = (1 - smooth(0.15, 0.5, strand)) * fade * 230
                        rgba = list(mix((60, 150, 60), (200, 180, 70), min(1, r / 60.0))) + [a]
                    for i in range(4):
                        acc[i] += rgba[i] / 4
            row += bytes(clamp(v) for v in acc)
        rows.append(row)
    write_png("eye.png", w, h, 4, rows)


FONT = {
    "A": "01110 10001 10001 11111 10001 10001 10001",
    "B": "11110 10001 10001 11110 10001 10001 11110",
    "C": "01110 10001 10000 10000 10000 10001 01110",
    "D": "11110 10001 10001 10001 10001 10001 11110",
    "E": "11111 10000 10000 11110 10000 10000 11111",
    "F": "11111 10000 10000 11110 10000 10000 10000",
    "G": "01110 10001 10000 10111 10001 10001 01111",
    "H": "10001 10001 10001 11111 10001 10001 10001",
    "I": "01110 00100 00100 00100 00100 00100 01110",
    "K": "10001 10010 10100 11000 10100 10010 10001",
    "L": "10000 10000 10000 10000 10000 10000 11111",
    "M": "10001 11011 10101 10101 10001 10001 10001",
    "N": "10001 11001 10101 10011 10001 10001 10001",
    "O": "01110 10001 10001 10001 10001 10001 01110",
    "P": "11110 10001 10001 11110 10000 10000 10000",
    "R": "11110 10001 10001 11110 10100 10010 10001",
    "S": "01111 10000 10000 01110 00001 00001 11110",
    "T": "11111 00100 00100 00100 00100 00100 00100",
    "U": "10001 10001 10001 10001 10001 10001 01110",
    "V": "10001 10001 10001 10001 10001 01010 00100",
    "W": "10001 10001 10001 10101 10101 10101 01010",
    "X": "10001 10001 01010 00100 01010 10001 10001",
    "Y": "10001 10001 01010 00100 00100 00100 00100",
    "Z": "11111 00001 00010 00100 01000 10000 11111",
    "3": "11110 00001 00001 01110 00001 00001 11110",
    "2": "01110 10001 00001 00010 00100 01000 11111",
    "+": "00000 00100 00100 11111 00100 00100 00000",
    ".": "00000 00000 00000 00000 00000 01100 01100",
    " ": "00000 00000 00000 00000 00000 00000 00000",
}


def text_mask(text, scale):
    """Coverage (0 or 1) of the text drawn with the 5 x 7 font at `scale`, one pixel apart."""
    glyphs = [FONT[ch].split() for ch in text]
    w = (len(glyphs) * 6 - 1) * scale
    h = 7 * scale
    mask = [[0] * w for _ in range(h)]
    for i, glyph in enumerate(glyphs):
        for gy, line in enumerate(glyph):
            for gx, bit in enumerate(line):
                if bit == "1":
                    for yy in range(scale):
                        for xx in range(scale):
                            mask[gy * scale + yy][(i * 6 + gx) * scale + xx] = 1
    return mask, w, h


def glow(mask, w, h, radius):
    """Distance-based halo: 1 inside the mask, falling off within `radius` pixels."""
    out = [[0.0] * w for _ in range(h)]
    points = [(x, y) for y in range(h) for x in range(w) if mask[y][x]]
    for y in range(h):
        for x in range(w):
            if mask[y][x]:
                out[y][x] = 1.0
                continue
            best = radius + 1
            for px, py in points:
                if abs(px - x) <= radius and abs(py - y) <= radius:
                    best = min(best, math.hypot(px - x, py - y))
            out[y][x] = max(0.0, 1.0 - best / (radius + 1)) * 0.45
    return out


def text_picture(name, text, scale):
    mask, w, h = text_mask(text, scale)
    pad = 3
    W, H = w + 2 * pad, h + 2 * pad
    padded = [[0] * W for _ in range(H)]
    for y in range(h):
        for x in range(w):
            padded[y + pad][x + pad] = mask[y][x]
    halo = glow(padded, W, H, pad)
    write_png(name, W, H, 1, [bytearray(clamp(v * 255) for v in row) for row in halo])


def logo():
    w, h = 240, 64
    mask, mw, mh = text_mask("PAVO", 9)
    ox, oy = (w - mw) // 2, (h - mh) // 2
    inside = [[False] * w for _ in range(h)]
    for y in range(mh):
        for x in range(mw):
            if mask[y][x]:
                inside[y + oy][x + ox] = True
    rows = []
    for y in range(h):
        row = bytearray()
        for x in range(w):
            if inside[y][x]:
                t = (y - oy) / mh
                c = mix((255, 236, 150), (200, 110, 20), t)
                # A diagonal highlight across the letters.
                if abs((x - y * 0.7) % 40 - 20) < 3:
                    c = mix(c, (255, 255, 255), 0.6)
                row += bytes(clamp(v) for v in c) + b"\xff"
            else:
                near = any(inside[yy][xx] for yy in range(max(0, y - 3), min(h, y + 4))
                           for xx in range(max(0, x - 3), min(w, x + 4)))
                row += bytes((20, 10, 40, 200 if near else 0))
        rows.append(row)
    write_png("logo.png", w, h, 4, rows)


def spark():
    w = h = 32
    rows = []
    for y in range(h):
        row = bytearray()
        for x in range(w):
            dx, dy = x - 15.5, y - 15.5
            r = math.hypot(dx, dy)
            core = math.exp(-(r / 5.0) ** 2)
            cross = math.exp(-abs(dx) / 1.2) * math.exp(-abs(dy) / 9) + \
                math.exp(-abs(dy) / 1.2) * math.exp(-abs(dx) / 9)
            edge = max(0.0, 1 - r / 16.0)
            row.append(clamp(min(1.0, core + cross * 0.8) * edge * 255))
        rows.append(row)
    write_png("spark.png", w, h, 1, rows)


def bloom(frame):
    # A logarithmic spiral repeats itself when zoomed, so the zoom looks endless.
    w = h = 256
    petals = 5 + frame
    palette = [((255, 120, 40), (60, 10, 80)), ((40, 200, 190), (10, 30, 90)),
               ((240, 210, 60), (90, 20, 30)), ((170, 90, 255), (10, 40, 60))][frame]
    rows = []
    for y in range(h):
        row = bytearray()
        for x in range(w):
            dx, dy = x - 127.5, y - 127.5
            r = max(0.5, math.hypot(dx, dy))
            a = math.atan2(dy, dx)
            v = 0.5 + 0.5 * math.sin(petals * a + math.log(r) * 6.0)
            rings = 0.5 + 0.5 * math.cos(math.log(r) * 9.0)
            t = smooth(0.3, 0.7, v) * (0.6 + 0.4 * rings)
            c = mix(palette[1], palette[0], t)
            centre = math.exp(-(r / 6.0) ** 2)
            c = mix(c, (255, 255, 230), centre)
            row += bytes(clamp(v) for v in c)
        rows.append(row)
    write_png("bloom_%d.png" % frame, w, h, 3, rows)


TEXTS = {
    "text_presents.png": ("LUMIVERA PRESENTS", 2),
    "text_feathers.png": ("FEATHERS IN MOTION", 2),
    "text_code.png": ("PLAYER  LUMIVERA", 2),
    "text_music.png": ("MUSIC  SOX + LAME", 2),
    "text_pictures.png": ("PICTURES  PYTHON", 2),
    "text_thanks.png": ("THANKS FOR WATCHING", 2),
}


def main():
    os.makedirs(OUT, exist_ok=True)
    sky()
    scales()
    eye()
    logo()
    spark()
    for frame in range(4):
        bloom(frame)
    for name, (text, scale) in TEXTS.items():
        text_picture(name, text, scale)


if __name__ == "__main__":
    main()
