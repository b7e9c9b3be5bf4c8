#!/usr/bin/env python3
"""Writes the two textures of the screen post effects:

Data/Textures/blurmask_2.tga: the motion-blur mask, 128x128 uncompressed 32-bit true colour with
a top-left origin. White everywhere; its alpha is 0 in the middle of the screen and rises
smoothly to 255 towards the edges, so the blurred copy of the frame covers only the borders,
where speed shows.

Data/Textures/noise.png: the film grain laid over every frame after bloom, 256x256 grey plus
alpha. Grey values are uniform noise around mid-grey from a fixed linear congruential
sequence (the same file on every run); the alpha is a constant 10, so the grain stays faint.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
TEXTURES = os.path.join(HERE, "Data", "Textures")

MASK_SIZE = 128
MASK_INNER = 0.25   # radius (0.5 = the edge midpoints) inside which nothing is blurred
MASK_OUTER = 0.70   # radius from which the blur covers fully

NOISE_SIZE = 256
NOISE_ALPHA = 10


def smoothstep(edge0, edge1, x):
    t = min(max((x - edge0) / (edge1 - edge0), 0.0), 1.0)
    return t * t * (3.0 - 2.0 * t)


def write_mask(path):
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, MASK_SIZE, MASK_SIZE, 32, 0x28)
    texels = bytearray()
    for y in range(MASK_SIZE):
        for x in range(MASK_SIZE):
            dx = (x + 0.5) / MASK_SIZE - 0.5
            dy = (y + 0.5) / MASK_SIZE - 0.5
            radius = (dx * dx + dy * dy) ** 0.5
            alpha = int(round(255.0 * smoothstep(MASK_INNER, MASK_OUTER, radius)))
            texels += bytes((255, 255, 255, alpha))   # blue, green, red, alpha
    with open(path, "wb") as out:
        out.write(header + bytes(texels))


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def write_noise(path):
    state = 12345
    rows = bytearray()
    for _ in range(NOISE_SIZE):
        rows.append(0)   # filter: none
        for _ in range(NOISE_SIZE):
            state = (state * 1103515245 + 12345) & 0x7FFFFFFF
            grey = 64 + ((state >> 16) & 0x7F)   # 64..191
            rows += bytes((grey, NOISE_ALPHA))
    header = struct.pack(">IIBBBBB", NOISE_SIZE, NOISE_SIZE, 8, 4, 0, 0, 0)   # 8-bit grey + alpha
    png = b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header)
    png += png_chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + png_chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(png)


os.makedirs(TEXTURES, exist_ok=True)
write_mask(os.path.join(TEXTURES, "blurmask_2.tga"))
write_noise(os.path.join(TEXTURES, "noise.png"))
