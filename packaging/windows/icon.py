#!/usr/bin/env python3
"""Draws Vantrel's icon and writes it as a Windows icon file:
    python3 packaging/windows/icon.py packaging/windows/vantrel.ico
and, with --png FILE, each of its sizes side by side, to look at.

The icon is an archive as Vantrel lists it: on a deep blue tile, a short
amber bar for the header above the pale bars of the bank table. Each size is
drawn from the same shapes, sampled 8 x 8 times a pixel; the small sizes
show fewer bars, so that each stays apart. The output is the same bytes on
every run: the tree keeps vantrel.ico, and CI checks that this writes it."""
import struct
import sys
import zlib

SIZES = (16, 24, 32, 48, 256)
SAMPLES = 8
TOP = (0x24, 0x6A, 0x98)  # the tile's blue, at its top
BOTTOM = (0x14, 0x3C, 0x60)  # and at its bottom
HEADER = (0xF2, 0xA9, 0x34)  # amber
BANK = (0xF4, 0xF1, 0xE8)  # pale


def rounded_box(x, y, left, top, right, bottom, radius):
    """True when (x, y) lies in the box with rounded corners."""
    if x < left or x > right or y < top or y > bottom:
        return False
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius**2


def shapes(size):
    """The bars, as (left, top, right, bottom, colour) in the unit square."""
    if size <= 24:
        rows = [(0.52, HEADER), (0.72, BANK), (0.60, BANK)]
        top, step, height = 0.22, 0.21, 0.13
    else:
        rows = [(0.40, HEADER), (0.62, BANK), (0.50, BANK), (0.58, BANK)]
        top, step, height = 0.20, 0.165, 0.095
    left = 0.19
    return [(left, top + i * step, left + width, top + i * step + height, colour)
            for i, (width, colour) in enumerate(rows)]


def pixel(size, px, py):
    """The colour and cover (0 to 1) of one pixel, sampled SAMPLES^2 times."""
    bars = shapes(size)
    total = [0.0, 0.0, 0.0]
    covered = 0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            x = (px + (sx + 0.5) / SAMPLES) / size
            y = (py + (sy + 0.5) / SAMPLES) / size
            if not rounded_box(x, y, 0.03, 0.03, 0.97, 0.97, 0.19):
                continue
            colour = tuple(t + (b - t) * y for t, b in zip(TOP, BOTTOM))
            for left, top, right, bottom, bar in bars:
                if rounded_box(x, y, left, top, right, bottom, (bottom - top) / 2):
                    colour = bar
                    break
            covered += 1
            for i in range(3):
                total[i] += colour[i]
    if covered == 0:
        return (0, 0, 0, 0)
    rgb = [round(t / covered) for t in total]
    return (rgb[0], rgb[1], rgb[2], round(255 * covered / SAMPLES**2))


def image(size):
    """Rows top to bottom of (r, g, b, a)."""
    return [[pixel(size, x, y) for x in range(size)] for y in range(size)]


def png(rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def dib(rows):
    """A 32-bit bitmap as an icon holds it: bottom-up BGRA, then an empty mask."""
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for r, g, b, a in row)
    mask = bytes(((size + 31) // 32) * 4 * size)
    return header + pixels + mask


def icon(images):
    entries = b""
    data = b""
    offset = 6 + 16 * len(images)
    for size, rows in images:
        body = png(rows) if size >= 256 else dib(rows)
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(body),
                               offset + len(data))
        data += body
    return struct.pack("<HHH", 0, 1, len(images)) + entries + data


def main(argv):
    if len(argv) not in (2, 4) or (len(argv) == 4 and argv[2] != "--png"):
        sys.exit("usage: icon.py FILE.ico [--png FILE.png]")
    images = [(size, image(size)) for size in SIZES]
    with open(argv[1], "wb") as out:
        out.write(icon(images))
    if len(argv) == 4:
        height = max(SIZES)
        sheet = [[(255, 255, 255, 255)] * (sum(SIZES) + 10 * len(SIZES)) for _ in range(height)]
        x = 0
        for size, rows in images:
            for y, row in enumerate(rows):
                for dx, (r, g, b, a) in enumerate(row):
                    sheet[y][x + dx] = tuple(round(c * a / 255 + 255 * (1 - a / 255))
                                             for c in (r, g, b)) + (255,)
            x += size + 10
        with open(argv[3], "wb") as out:
            out.write(png(sheet))


if __name__ == "__main__":
    main(sys.argv)
