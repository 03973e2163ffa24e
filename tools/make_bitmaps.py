#!/usr/bin/env python3
"""Writes the plug-in's button and logo bitmaps into resources/.

Buttons 126-128: 52 x 20, 16 colours, white lettering on black.
Logos 129, 133, 137, 139: 256 colours on black, plain geometric emblems with the
game's initials. Everything is drawn from the tiny pixel font below, so the output is
the same byte for byte on every run:  python3 tools/make_bitmaps.py [resources-dir]
"""
import math
import os
import struct
import sys

# 5 x 7 glyphs, one string per row, '#' set; p has one row below the baseline.
FONT = {
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "J": ["..###", "...#.", "...#.", "...#.", "#..#.", "#..#.", ".##.."],
    "U": ["#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "b": ["#....", "#....", "#.##.", "##..#", "#...#", "#...#", "####."],
    "o": [".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###."],
    "u": [".....", ".....", "#...#", "#...#", "#...#", "#..##", ".##.#"],
    "t": [".#...", ".#...", "###..", ".#...", ".#...", ".#..#", "..##."],
    "p": [".....", ".....", "####.", "#...#", "#...#", "####.", "#....", "#...."],  # descends a row,
    "d": ["....#", "....#", ".##.#", "#..##", "#...#", "#...#", ".####"],
    "a": [".....", ".....", ".###.", "....#", ".####", "#...#", ".####"],
    "e": [".....", ".....", ".###.", "#...#", "#####", "#....", ".###."],
    "i": [".#...", ".....", "##...", ".#...", ".#...", ".#...", "###.."],
    "n": [".....", ".....", "#.##.", "##..#", "#...#", "#...#", "#...#"],
    "Q": [".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"],
    "3": ["####.", "....#", "....#", ".###.", "....#", "....#", "####."],
    "H": ["#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "K": ["#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"],
    "P": ["####.", "#...#", "#...#", "####.", "#....", "#....", "#...."],
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
}

# Letters with a narrow body (i, t) keep their own width, the rest 5 columns.
def glyph_width(ch):
    rows = FONT[ch]
    used = [x for row in rows for x, c in enumerate(row) if c == "#"]
    return max(used) + 1


class Canvas:
    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.pixels = [[0] * width for _ in range(height)]

    def set(self, x, y, index):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = index

    def text(self, text, x0, y0, index, scale=1, bold=False):
        x = x0
        for ch in text:
            for gy, row in enumerate(FONT[ch]):
                for gx, c in enumerate(row):
                    if c != "#":
                        continue
                    for sy in range(scale):
                        for sx in range(scale + (1 if bold else 0)):
                            self.set(x + gx * scale + sx, y0 + gy * scale + sy, index)
            x += (glyph_width(ch) + 1) * scale + (1 if bold else 0)

    def ring(self, cx, cy, outer, inner, index):
        for y in range(self.height):
            for x in range(self.width):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                if inner <= d <= outer:
                    self.pixels[y][x] = index

    def polygon_outline(self, cx, cy, radius, sides, thickness, index, rotation=0.0):
        """Fills the band between two regular polygons of the given radii."""
        def inside(px, py, r):
            for k in range(sides):
                a = rotation + 2 * math.pi * (k + 0.5) / sides
                # distance of the point along the k-th edge normal
                if (px - cx) * math.cos(a) + (py - cy) * math.sin(a) > r * math.cos(math.pi / sides):
                    return False
            return True

        for y in range(self.height):
            for x in range(self.width):
                px, py = x + 0.5, y + 0.5
                if inside(px, py, radius) and not inside(px, py, radius - thickness):
                    self.pixels[y][x] = index


def text_width(text, scale=1, bold=False):
    return sum((glyph_width(c) + 1) * scale + (1 if bold else 0) for c in text) - scale


def bmp_bytes(canvas, palette, bits):
    """A bottom-up BITMAPINFOHEADER bitmap with a palette of 2**bits entries."""
    colours = 1 << bits
    palette = list(palette) + [(0, 0, 0)] * (colours - len(palette))
    row_bytes = ((canvas.width * bits + 31) // 32) * 4
    body = bytearray()
    for y in range(canvas.height - 1, -1, -1):
        row = canvas.pixels[y]
        packed = bytearray()
        if bits == 8:
            packed.extend(row)
        else:
            for x in range(0, canvas.width, 2):
                hi = row[x]
                lo = row[x + 1] if x + 1 < canvas.width else 0
                packed.append((hi << 4) | lo)
        packed.extend(b"\0" * (row_bytes - len(packed)))
        body.extend(packed)
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in palette)
    header = struct.pack("<IiiHHIIiiII", 40, canvas.width, canvas.height, 1, bits, 0, len(body), 2835, 2835,
                         colours, 0)
    offset = 14 + len(header) + len(table)
    file_header = struct.pack("<2sIHHI", b"BM", offset + len(body), 0, 0, offset)
    return file_header + header + table + bytes(body)


BLACK, WHITE = 0, 15
BUTTON_PALETTE = [(0, 0, 0)] + [(128, 128, 128)] * 14 + [(255, 255, 255)]


def button(word):
    canvas = Canvas(52, 20)
    width = text_width(word, bold=True)
    canvas.text(word, (52 - width) // 2, (20 - 7) // 2, WHITE, bold=True)
    return bmp_bytes(canvas, BUTTON_PALETTE, 4)


LOGO_PALETTE = [
    (0, 0, 0),        # 0 ground
    (255, 255, 255),  # 1 lettering
    (200, 60, 20),    # 2 Quake 3 ring
    (60, 170, 60),    # 3 Half Life hexagon
    (210, 170, 40),   # 4 Kingpin diamond
    (60, 110, 220),   # 5 Unreal Tournament square
]


def logo(width, height, initials, colour, shape):
    canvas = Canvas(width, height)
    cx, cy = width / 2, height / 2
    radius = min(width, height) / 2 - 1
    if shape == "ring":
        canvas.ring(cx, cy, radius, radius - 4, colour)
    elif shape == "hexagon":
        canvas.polygon_outline(cx, cy, radius, 6, 4, colour)
    elif shape == "diamond":
        canvas.polygon_outline(cx, cy, radius, 4, 4, colour)
    else:
        canvas.polygon_outline(cx, cy, radius * 1.05, 4, 4, colour, rotation=math.pi / 4)
    scale = 2
    tw = text_width(initials, scale)
    canvas.text(initials, int(cx - tw / 2), int(cy - 7 * scale / 2), 1, scale=scale)
    return bmp_bytes(canvas, LOGO_PALETTE, 8)


OUTPUTS = {
    "button_update.bmp": lambda: button("Update"),
    "button_about.bmp": lambda: button("About"),
    "button_join.bmp": lambda: button("Join"),
    "logo_quake3.bmp": lambda: logo(44, 47, "Q3", 2, "ring"),
    "logo_halflife.bmp": lambda: logo(44, 43, "HL", 3, "hexagon"),
    "logo_kingpin.bmp": lambda: logo(44, 43, "KP", 4, "diamond"),
    "logo_unreal.bmp": lambda: logo(45, 44, "UT", 5, "square"),
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources")
    for name, make in OUTPUTS.items():
        with open(os.path.join(target, name), "wb") as out:
            out.write(make())


if __name__ == "__main__":
    main()
