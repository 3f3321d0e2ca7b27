#!/usr/bin/env python3
"""Makes the installer's pictures (TITLE, PICTURE, INSTALL, INSTALL_ICON) and the
sample picture bahamas.pcx. Deterministic: run it again and the files come out byte
for byte the same.  Usage: generate.py [output directory]"""
import math
import os
import runpy
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = sys.argv[1] if len(sys.argv) > 1 else HERE

# The library's generator writes the PNG files for both.
VELLKIT = runpy.run_path(os.path.join(HERE, "..", "vellkit", "generate.py"))


def png(name, pixels):
    VELLKIT["png"](os.path.join(OUT, name), len(pixels[0]), len(pixels), pixels)


def mix(a, b, t):
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def padlock(img, cx, cy, scale, body, shackle):
    """A padlock: the sign of the program, drawn into img (rows of RGBA)."""
    h, w = len(img), len(img[0])
    for y in range(h):
        for x in range(w):
            dx, dy = (x + 0.5 - cx) / scale, (y + 0.5 - cy) / scale
            if -0.5 <= dx <= 0.5 and 0 <= dy <= 0.7:
                keyhole = math.hypot(dx, dy - 0.28) < 0.09 or (abs(dx) < 0.04 and 0.28 <= dy <= 0.52)
                img[y][x] = (0, 0, 0, 255) if keyhole else body
            elif dy < 0 and 0.26 <= math.hypot(dx, dy) <= 0.38 and dy > -0.6:
                img[y][x] = shackle
            elif -0.1 < dy < 0 and 0.26 <= abs(dx) <= 0.38:
                img[y][x] = shackle


def title():
    img = [[mix((0, 64, 64, 255), (0, 160, 160, 255), x / 419) for x in range(420)] for _ in range(50)]
    for y in range(50):
        for x in range(420):
            if y in (0, 49) or x in (0, 419):
                img[y][x] = (255, 255, 255, 255)
    padlock(img, 30, 20, 30, (255, 215, 0, 255), (220, 220, 220, 255))
    # Letter-like bars: a banner, not text, so it needs no font.
    for i in range(14):
        x0 = 60 + i * 24
        hgt = 18 + (i * 7) % 12
        for y in range(25 - hgt // 2, 25 + hgt // 2):
            for x in range(x0, x0 + 14):
                img[y][x] = (255, 255, 255, 255)
    png("TITLE.png", img)


def picture():
    img = []
    for y in range(258):
        t = y / 257
        img.append([mix((0, 0, 128, 255), (0, 128, 128, 255), t) for _ in range(138)])
    padlock(img, 69, 100, 90, (200, 160, 0, 255), (192, 192, 192, 255))
    for y in range(200, 258):
        for x in range(138):
            if (x + y) % 9 == 0:
                img[y][x] = (0, 200, 200, 255)
    png("PICTURE.png", img)


def small(name, background):
    img = [[(0, 0, 0, 0) for _ in range(32)] for _ in range(32)]
    if background:
        for y in range(2, 30):
            for x in range(2, 30):
                img[y][x] = (0, 128, 128, 255)
    padlock(img, 16, 14, 20, (255, 215, 0, 255), (220, 220, 220, 255))
    png(name, img)


def pcx():
    """bahamas.pcx: an 8-bit picture of sky, sea and sand, 320 x 200, RLE encoded."""
    width, height = 320, 200
    palette = []
    for i in range(256):
        if i < 96:
            palette.append(mix((80, 150, 255), (200, 230, 255), i / 95))
        elif i < 192:
            palette.append(mix((0, 60, 140), (0, 170, 190), (i - 96) / 95))
        elif i < 240:
            palette.append(mix((230, 200, 140), (250, 235, 190), (i - 192) / 47))
        else:
            palette.append((255, 240, 80))
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            if math.hypot(x - 250, y - 40) < 18:
                row.append(240 + (x + y) % 16)
            elif y < 90:
                row.append(95 - y)
            elif y < 160 - int(8 * math.sin(x / 25)):
                row.append(96 + (y - 90) + (x // 40) % 3)
            else:
                row.append(192 + (y - 150) // 2 % 48)
        rows.append(row)
    header = struct.pack("<BBBBHHHHHH", 10, 5, 1, 8, 0, 0, width - 1, height - 1, 72, 72)
    header += bytes(48) + struct.pack("<BBHHHH", 0, 1, width, 1, 0, 0)
    header += bytes(128 - len(header))
    data = bytearray()
    for row in rows:
        i = 0
        while i < width:
            run = 1
            while i + run < width and run < 63 and row[i + run] == row[i]:
                run += 1
            if run > 1 or row[i] >= 0xC0:
                data += bytes((0xC0 | run, row[i]))
            else:
                data.append(row[i])
            i += run
    data.append(12)
    for c in palette:
        data += bytes(c[:3])
    with open(os.path.join(OUT, "bahamas.pcx"), "wb") as f:
        f.write(header + bytes(data))


title()
picture()
small("INSTALL.png", False)
small("INSTALL_ICON.png", True)
pcx()
