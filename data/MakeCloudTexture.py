#!/usr/bin/env python3
"""Writes cloud.tga, the volume cloud's puff texture, to the path given as the only argument
(Data/Textures/cloud.tga of the build's data folder): 64x64 uncompressed 32-bit true colour with
a top-left origin, white with an alpha that falls smoothly from the centre to the edge, broken
up by a little value noise so that overlapping puffs do not look like discs.

The same bytes come out on every run.
"""
import math
import os
import struct
import sys

SIZE = 64
CELLS = 8   # noise lattice cells across the texture


def lattice(x, y):
    """A fixed pseudo-random value in [0, 1) for a lattice point (wrapping at CELLS)."""
    n = (x % CELLS) * 374761393 + (y % CELLS) * 668265263
    n = ((n ^ (n >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((n ^ (n >> 16)) & 0xFFFF) / 65536.0


def noise(u, v):
    """Smoothly interpolated lattice noise at (u, v) in lattice units."""
    x0, y0 = int(math.floor(u)), int(math.floor(v))
    fx, fy = u - x0, v - y0
    sx, sy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
    top = lattice(x0, y0) * (1 - sx) + lattice(x0 + 1, y0) * sx
    bottom = lattice(x0, y0 + 1) * (1 - sx) + lattice(x0 + 1, y0 + 1) * sx
    return top * (1 - sy) + bottom * sy


def alpha(x, y):
    dx = (x + 0.5) / SIZE * 2 - 1
    dy = (y + 0.5) / SIZE * 2 - 1
    r = math.sqrt(dx * dx + dy * dy)
    falloff = max(0.0, 1.0 - r)
    falloff = falloff * falloff * (3 - 2 * falloff)
    grain = 0.75 + 0.25 * noise(x * CELLS / SIZE, y * CELLS / SIZE)
    return int(round(255 * falloff * grain))


def main():
    path = sys.argv[1]
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, SIZE, SIZE, 32, 0x28)
    body = bytearray()
    for y in range(SIZE):
        for x in range(SIZE):
            body += bytes((255, 255, 255, alpha(x, y)))
    folder = os.path.dirname(path)
    if folder:
        os.makedirs(folder, exist_ok=True)
    with open(path, "wb") as out:
        out.write(header + bytes(body))


if __name__ == "__main__":
    main()
