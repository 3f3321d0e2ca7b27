#!/usr/bin/env python3
"""Makes the Password Generator's animation: BOMB0 to BOMB43, 32 x 32 pixels in the
16 colours of the 1996 display (4-bit palette PNGs). Frame 0 is the bomb with its
fuse unlit, 1 to 39 the spark burning down the fuse, 40 to 42 the explosion, 43 the
empty grey face. Deterministic: run it again and the files come out byte for byte
the same.  Usage: generate.py [output directory]"""
import math
import os
import struct
import sys
import zlib

OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))

PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
    (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
    (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, MAROON, OLIVE, GREY, DARK, RED, YELLOW, WHITE = 0, 1, 3, 7, 8, 9, 11, 15


def png(path, pixels):
    raw = b""
    for row in pixels:
        raw += b"\0" + bytes((row[x] << 4) | row[x + 1] for x in range(0, 32, 2))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 32, 32, 4, 3, 0, 0, 0))
    data += chunk(b"PLTE", b"".join(bytes(c) for c in PALETTE))
    data += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def blank():
    return [[GREY] * 32 for _ in range(32)]


# The fuse: from the bomb's neck (18, 12) up and to the right, 39 points.
FUSE = []
for i in range(39):
    t = i / 38
    FUSE.append((int(round(18 + 10 * t)), int(round(12 - 9 * t + 3 * math.sin(t * math.pi)))))
FUSE.reverse()  # the spark starts at the far end


def bomb(img):
    for y in range(32):
        for x in range(32):
            if math.hypot(x + 0.5 - 14, y + 0.5 - 20) <= 9.5:
                img[y][x] = BLACK
    for y in range(11, 14):
        for x in range(16, 20):
            img[y][x] = DARK
    img[16][10] = WHITE
    img[16][11] = WHITE
    img[17][10] = WHITE


def frame(n):
    img = blank()
    if n == 43:
        return img
    if n >= 40:
        radius = 6 + 4 * (n - 40)
        for y in range(32):
            for x in range(32):
                d = math.hypot(x + 0.5 - 14, y + 0.5 - 18)
                spike = (x * 7 + y * 13 + n) % 5 == 0
                if d <= radius * 0.45:
                    img[y][x] = WHITE
                elif d <= radius * 0.75:
                    img[y][x] = YELLOW
                elif d <= radius or (spike and d <= radius + 2):
                    img[y][x] = RED if n < 42 else MAROON
        return img
    bomb(img)
    burnt = n  # points of the fuse already burnt
    for i, (x, y) in enumerate(FUSE):
        if i >= burnt:
            img[y][x] = OLIVE
    if 1 <= n <= 39:
        x, y = FUSE[n - 1]
        for dx, dy, c in ((0, 0, WHITE), (1, 0, YELLOW), (-1, 0, YELLOW), (0, 1, YELLOW), (0, -1, YELLOW),
                          (1, 1, RED), (-1, -1, RED), (1, -1, RED), (-1, 1, RED)):
            if 0 <= x + dx < 32 and 0 <= y + dy < 32 and ((dx + dy + n) % 2 == 0 or c != RED):
                img[y + dy][x + dx] = c
    return img


def main():
    os.makedirs(OUT, exist_ok=True)
    for n in range(44):
        png(os.path.join(OUT, "BOMB%d.png" % n), frame(n))
    icon = frame(0)
    png(os.path.join(OUT, "VELLRX_ICON.png"), icon)


main()
