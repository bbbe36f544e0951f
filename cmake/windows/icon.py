#!/usr/bin/env python3
"""Draws the programs' icon and writes it as a Windows .ico.

    python3 cmake/windows/icon.py OUT.ico [--png DIR]

The icon is a console prompt in a gun sight: a dark rounded tile, an amber
ring with four ticks, and a ">_" inside it. It is drawn here from shapes,
at each size on its own (so 16 px is as sharp as 256 px), with 4x4
samples a pixel for the edges of the small sizes and 2x2 for the large.
The sizes under 256 are stored as bitmaps, the 256 px one as PNG, as
Windows 7 and later expect. --png also writes
each size as a PNG for looking at. Only the standard library is used, and
the output is the same bytes on every run.
"""
import argparse
import math
import struct
import zlib
from pathlib import Path

SIZES = (16, 20, 24, 32, 40, 48, 64, 96, 128, 256)

TILE = (0x1B, 0x2F, 0x3D)       # dark slate
TILE_EDGE = (0x2C, 0x4A, 0x5E)
AMBER = (0xFF, 0xA8, 0x1E)
PROMPT = (0xF2, 0xF5, 0xF7)


def rounded_square(x, y, half, radius):
    """Signed distance to a square of half side `half` with round corners."""
    qx = abs(x) - half + radius
    qy = abs(y) - half + radius
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - radius


def segment(x, y, ax, ay, bx, by):
    """Distance to the segment from (ax, ay) to (bx, by)."""
    dx, dy = bx - ax, by - ay
    t = ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)
    t = min(max(t, 0.0), 1.0)
    return math.hypot(x - ax - t * dx, y - ay - t * dy)


def shape_at(x, y, size):
    """The colour at (x, y), in units where the tile spans -1 to 1, or None.

    Small icons get thicker strokes and leave out the prompt, which would
    be a blur of two pixels.
    """
    px = 2.0 / size                          # one pixel in these units
    if rounded_square(x, y, 0.97, 0.30) > 0:
        return None
    colour = TILE
    if rounded_square(x, y, 0.97, 0.30) > -max(0.05, 1.2 * px):
        colour = TILE_EDGE
    ring = max(0.10, 1.6 * px)
    r = math.hypot(x, y)
    if abs(r - 0.56) < ring / 2:
        colour = AMBER
    # The ticks run from the tile's edge into the ring, on the four axes.
    for ax, ay, bx, by in ((0, -0.84, 0, -0.40), (0, 0.84, 0, 0.40),
                           (-0.84, 0, -0.40, 0), (0.84, 0, 0.40, 0)):
        if segment(x, y, ax, ay, bx, by) < ring / 2:
            colour = AMBER
    if size >= 32:
        stroke = max(0.055, 1.3 * px) / 2
        chevron = min(segment(x, y, -0.26, -0.17, -0.06, 0.0),
                      segment(x, y, -0.06, 0.0, -0.26, 0.17))
        underscore = segment(x, y, 0.02, 0.17, 0.22, 0.17)
        if min(chevron, underscore) < stroke:
            colour = PROMPT
    else:
        if r < max(0.12, 1.5 * px):
            colour = PROMPT
    return colour


def render(size):
    """RGBA rows, top row first."""
    samples = 4 if size <= 64 else 2
    rows = []
    for j in range(size):
        row = bytearray()
        for i in range(size):
            acc = [0, 0, 0]
            covered = 0
            for sj in range(samples):
                for si in range(samples):
                    x = ((i + (si + 0.5) / samples) / size) * 2 - 1
                    y = ((j + (sj + 0.5) / samples) / size) * 2 - 1
                    c = shape_at(x, y, size)
                    if c is not None:
                        covered += 1
                        for k in range(3):
                            acc[k] += c[k]
            if covered:
                row += bytes(round(a / covered) for a in acc)
                row.append(round(255 * covered / (samples * samples)))
            else:
                row += b"\0\0\0\0"
        rows.append(bytes(row))
    return rows


def png(size, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    raw = b"".join(b"\0" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def dib(size, rows):
    """A 32-bit bitmap with its mask, as an icon directory entry holds it."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    mask = bytearray()
    mask_stride = ((size + 31) // 32) * 4
    for row in reversed(rows):               # bitmaps are stored bottom up
        bits = bytearray(mask_stride)
        for i in range(size):
            r, g, b, a = row[4 * i:4 * i + 4]
            pixels += bytes((b, g, r, a))
            if a == 0:
                bits[i // 8] |= 0x80 >> (i % 8)
        mask += bits
    return header + bytes(pixels) + bytes(mask)


def icon(images):
    head = struct.pack("<HHH", 0, 1, len(images))
    offset = len(head) + 16 * len(images)
    entries, data = b"", b""
    for size, blob in images:
        side = 0 if size >= 256 else size
        entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(blob), offset + len(data))
        data += blob
    return head + entries + data


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out", type=Path)
    parser.add_argument("--png", type=Path, help="also write each size as DIR/icon-SIZE.png")
    args = parser.parse_args()
    images = []
    for size in SIZES:
        rows = render(size)
        images.append((size, png(size, rows) if size >= 256 else dib(size, rows)))
        if args.png:
            args.png.mkdir(parents=True, exist_ok=True)
            (args.png / f"icon-{size}.png").write_bytes(png(size, rows))
    args.out.parent.mkdir(parents=True, exist_ok=True)
    args.out.write_bytes(icon(images))


if __name__ == "__main__":
    main()
