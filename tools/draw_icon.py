#!/usr/bin/env python3
"""Draws the program's icon and writes every icon file that the configuration lists.

The picture: a near-black disk on a transparent square with a thin light-grey cross at its
centre whose arms meet in a small ring. It is rendered analytically at each size with
supersampling, so every file is sharp at its own size rather than scaled from another.

Usage: draw_icon.py [output folder]   (default: the repository's icons/)
"""

import math
import os
import struct
import sys
import zlib

# Geometry on the 32-pixel design grid; every size scales it.
DESIGN = 32.0
DISK_RADIUS = 11.0
RING_RADIUS = 3.0
STROKE = 1.1  # width of the cross's arms and of the ring
ARM_REACH = 7.5  # distance from the centre to an arm's end

DISK_RGB = (0x16, 0x17, 0x1A)
CROSS_RGB = (0xD4, 0xD6, 0xDA)
SUBSAMPLES = 8  # per axis, per pixel


def in_cross(x, y):
    """Whether the design point (relative to the centre) lies on the cross or its ring."""
    r = math.hypot(x, y)
    half = STROKE / 2
    if abs(r - RING_RADIUS) <= half:
        return True
    if r < RING_RADIUS + half or r > ARM_REACH:
        return False
    return abs(x) <= half or abs(y) <= half


def render(size):
    """Rows of straight (not premultiplied) RGBA bytes."""
    scale = DESIGN / size
    centre = DESIGN / 2
    n = SUBSAMPLES
    rows = []
    for row in range(size):
        line = bytearray()
        for col in range(size):
            disk = cross = 0
            for sy in range(n):
                for sx in range(n):
                    x = (col + (sx + 0.5) / n) * scale - centre
                    y = (row + (sy + 0.5) / n) * scale - centre
                    if math.hypot(x, y) <= DISK_RADIUS:
                        disk += 1
                        if in_cross(x, y):
                            cross += 1
            if disk == 0:
                line += bytes(4)
                continue
            rgb = [round((c * (disk - cross) + g * cross) / disk) for c, g in zip(DISK_RGB, CROSS_RGB)]
            line += bytes(rgb + [round(255 * disk / (n * n))])
        rows.append(bytes(line))
    return rows


def png(rows):
    size = len(rows)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    raw = b"".join(b"\x00" + r for r in rows)  # filter type 0 on every row
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def icns(entries):
    body = b"".join(kind + struct.pack(">I", len(data) + 8) + data for kind, data in entries)
    return b"icns" + struct.pack(">I", len(body) + 8) + body


def ico(png32):
    header = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", 32, 32, 0, 0, 1, 32, len(png32), 6 + 16)
    return header + entry + png32


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "icons")
    os.makedirs(out, exist_ok=True)
    images = {size: png(render(size)) for size in (32, 64, 128, 256)}
    files = {
        "32x32.png": images[32],
        "128x128.png": images[128],
        "128x128@2x.png": images[256],
        # PNG-bodied entries: 32, 16@2x, 64, 128, 256.
        "icon.icns": icns([(b"icp5", images[32]), (b"ic11", images[32]), (b"icp6", images[64]),
                           (b"ic07", images[128]), (b"ic08", images[256])]),
        "icon.ico": ico(images[32]),
    }
    for name, data in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
