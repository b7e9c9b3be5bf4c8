#!/usr/bin/env python3
"""Writes Data/Textures/error.tga, the stand-in texture the texture manager loads in place of
one that cannot be read: an 8x8 checker of magenta and black squares of 2x2 texels,
uncompressed 32-bit true colour with a top-left origin."""
import os
import struct

SIZE = 8
MAGENTA = bytes((255, 0, 255, 255))   # blue, green, red, alpha
BLACK = bytes((0, 0, 0, 255))

header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, SIZE, SIZE, 32, 0x28)
texels = b"".join(MAGENTA if ((x // 2) + (y // 2)) % 2 == 0 else BLACK for y in range(SIZE) for x in range(SIZE))
path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "Data", "Textures", "error.tga")
os.makedirs(os.path.dirname(path), exist_ok=True)
with open(path, "wb") as out:
    out.write(header + texels)
