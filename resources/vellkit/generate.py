#!/usr/bin/env python3
"""Makes the library's resources: the 14 wait-cursor frames, the two sounds,
the three icons and the two PIF files. Deterministic: run it again and the files
come out byte for byte the same.  Usage: generate.py [output directory]"""
import math
import os
import struct
import sys
import zlib

OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))


def png(path, width, height, pixels):
    """pixels: list of rows of (r, g, b, a)."""
    raw = b"".join(b"\0" + bytes(c for px in row for c in px) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def canvas(size):
    return [[(0, 0, 0, 0) for _ in range(size)] for _ in range(size)]


def disc(img, cx, cy, r, colour, edge=None):
    size = len(img)
    for y in range(size):
        for x in range(size):
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
            if d <= r:
                img[y][x] = edge if edge and d > r - 1.2 else colour


def rect(img, x0, y0, x1, y1, colour):
    for y in range(y0, y1):
        for x in range(x0, x1):
            img[y][x] = colour


def cursors():
    # A ring of 14 beads; the bright bead and its fading tail go round once in 14 frames.
    for frame in range(14):
        img = canvas(32)
        disc(img, 16, 16, 15, (255, 255, 255, 255), (0, 0, 0, 255))
        for bead in range(14):
            angle = 2 * math.pi * bead / 14 - math.pi / 2
            x, y = 16 + 10.5 * math.cos(angle), 16 + 10.5 * math.sin(angle)
            behind = (frame - bead) % 14
            shade = 40 + min(behind, 6) * 30 if behind < 7 else 230
            disc(img, x, y, 2.4, (shade, shade, min(255, shade + 60), 255))
        disc(img, 16, 16, 1.5, (0, 0, 0, 255))
        png(os.path.join(OUT, "CUR%d.png" % (frame + 1)), 32, 32, img)


def icons():
    # ICON0 a padlock, ICON1 a key, ICON2 a sheet of paper with a seal.
    img = canvas(32)
    for y in range(4, 16):
        for x in range(8, 24):
            d = math.hypot(x + 0.5 - 16, y + 0.5 - 15)
            if 5 <= d <= 8 and y < 16:
                img[y][x] = (90, 90, 100, 255)
    rect(img, 6, 14, 26, 29, (200, 160, 30, 255))
    disc(img, 16, 20, 2.5, (40, 30, 10, 255))
    rect(img, 15, 21, 17, 26, (40, 30, 10, 255))
    png(os.path.join(OUT, "ICON0.png"), 32, 32, img)

    img = canvas(32)
    disc(img, 9, 16, 7, (220, 180, 40, 255), (120, 90, 10, 255))
    disc(img, 9, 16, 2.5, (0, 0, 0, 0))
    rect(img, 15, 14, 30, 18, (220, 180, 40, 255))
    rect(img, 22, 18, 24, 23, (220, 180, 40, 255))
    rect(img, 27, 18, 29, 22, (220, 180, 40, 255))
    png(os.path.join(OUT, "ICON1.png"), 32, 32, img)

    img = canvas(32)
    rect(img, 5, 2, 25, 30, (120, 120, 120, 255))
    rect(img, 6, 3, 24, 29, (250, 250, 245, 255))
    for y in (7, 11, 15, 19):
        rect(img, 9, y, 21, y + 1, (90, 90, 160, 255))
    disc(img, 21, 24, 5, (190, 30, 30, 255), (120, 10, 10, 255))
    png(os.path.join(OUT, "ICON2.png"), 32, 32, img)


def riff_wave(path, bits, samples):
    data = bytes(samples)
    rate, channels = 22050, 1
    align = channels * bits // 8
    fmt = struct.pack("<HHIIHH", 1, channels, rate, rate * align, align, bits)
    pad = b"\0" if len(data) % 2 else b""
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt
    body += b"data" + struct.pack("<I", len(data)) + data + pad
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)


class Noise:
    def __init__(self, seed):
        self.state = seed

    def next(self):  # a small LCG, in [-1, 1)
        self.state = (self.state * 1103515245 + 12345) & 0x7FFFFFFF
        return self.state / 0x40000000 - 1.0


def sounds():
    # CLICK: 737 8-bit samples, a sharp tick of noise and a 3 kHz ping, decaying fast.
    noise = Noise(7)
    click = []
    for i in range(737):
        t = i / 22050
        v = 0.55 * math.exp(-t * 900) * noise.next() + 0.45 * math.exp(-t * 300) * math.sin(2 * math.pi * 3000 * t)
        click.append(max(0, min(255, int(round(128 + 127 * v)))))
    riff_wave(os.path.join(OUT, "CLICK.wav"), 8, click)

    # WIND: 8,743 16-bit samples (17,486 bytes): low-passed noise that swells and fades.
    noise = Noise(11)
    n = 17486 // 2
    low = band = 0.0
    out = bytearray()
    for i in range(n):
        t = i / n
        cutoff = 0.04 + 0.03 * math.sin(2 * math.pi * t * 1.5)
        x = noise.next()
        low += cutoff * band
        band += cutoff * (x - low - 0.6 * band)
        envelope = math.sin(math.pi * t) ** 1.5
        v = int(max(-32767, min(32767, 9000 * envelope * low)))
        out += struct.pack("<h", v)
    riff_wave(os.path.join(OUT, "WIND.wav"), 16, out)


def pif(path, program):
    """A 545-byte PIF of Windows 3.1: the DOS header (369 bytes) and three section
    headers, with the 386 enhanced-mode and 286 standard-mode sections."""
    title = b"Pretty Good Privacy".ljust(30, b" ")
    head = bytearray(0x171)
    head[0x02:0x20] = title
    struct.pack_into("<HH", head, 0x20, 640, 128)                # memory, KB
    head[0x24:0x24 + len(program)] = program                     # program file
    head[0x63] = 0x10                                            # close window on exit
    head[0xE4] = 0x7F                                            # text video mode
    head[0xE5] = 1                                               # video pages
    head[0xE6], head[0xE7] = 0x00, 0xFF                          # interrupt range
    head[0xE8], head[0xE9] = 25, 80                              # rows, columns
    head[0x16E] = 0x10
    head[1] = sum(head[2:0x171]) & 0xFF                          # header checksum

    def section(name, nxt, offset, length):
        return name.ljust(16, b"\0") + struct.pack("<HHH", nxt, offset, length)

    enh = bytearray(104)
    struct.pack_into("<HHHHHHHH", enh, 0, 640, 128, 100, 50, 1024, 0, 1024, 0)
    struct.pack_into("<I", enh, 16, 0x00000008 | 0x00000002)     # windowed, background
    struct.pack_into("<I", enh, 20, 0x0000001F)                  # video: text, ports
    std = struct.pack("<HBBBB", 0, 0, 0, 0, 0)[:6].ljust(6, b"\0")

    data = bytes(head)
    data += section(b"MICROSOFT PIFEX", 0x187, 0x000, 0x171)
    data += section(b"WINDOWS 386 3.0", 0x205, 0x19D, len(enh)) + bytes(enh)
    data += section(b"WINDOWS 286 3.0", 0xFFFF, 0x21B, len(std)) + std
    assert len(data) == 545, len(data)
    with open(path, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    cursors()
    icons()
    sounds()
    pif(os.path.join(OUT, "pgp.pif"), b"PGP.EXE")
    pif(os.path.join(OUT, "vellora.pif"), b"VELLORA.BAT")
