#!/usr/bin/env python3
"""Writes the sample's textures into the folder given as the only argument (Data/Textures of
the game's data folder):

career.tga: the career's screens (menu, saves, options, results, the question on leaving),
256x16 uncompressed 32-bit true colour with a top-left origin: sixteen 16x16 blocks side by
side. 0 the menu's panel, 1 the saves panel, 2 to 4 the buttons' normal, hovered and pressed
looks, 5 the mouse cursor (a white arrow with a dark edge on a transparent block), 6 the options
panel, 7 the results panel, 8 the backing of the menu's notices (bad data found at the start), 9
the backing of the keys list under the menu, 10 the question's panel; 11 to 15 are empty. Each
panel has a colour of its own, so a screenshot tells the screens apart.

load.tga: the loading screen's progress bar, 32x16, an orange band with a darker edge.

back2_.jpg: the loading screen's background, 256x192 baseline JPEG of a vertical blue gradient
(the loading screen stretches it over the whole screen).

sky_dome.tga: the sky dome's texture, 64x64: near-white with faint horizontal streaks, so that
the dome's colour gradient shows through it (the dome wraps it twice around and stretches it
from the horizon up).

sky_sun.tga: the sun, 64x64: a white-yellow disc with a soft glow whose alpha falls to 0 at the
edge (the sun's effect adds it onto the dome).

The same bytes come out on every run.
"""
import math
import os
import struct
import sys

BACKDROP = (0x18, 0x30, 0x50)
PANEL = (0xE0, 0x80, 0x20)
BUTTON_NORMAL = (0x40, 0xA0, 0x40)
BUTTON_HOVERED = (0x60, 0xD0, 0x60)
BUTTON_PRESSED = (0x20, 0x70, 0x20)
MENU_PANEL = (0x20, 0x60, 0xA0)
SAVES_PANEL = (0x70, 0x40, 0xA0)
OPTIONS_PANEL = (0x30, 0x90, 0x70)
RESULTS_PANEL = (0xA0, 0x30, 0x50)
NOTICE_PANEL = (0x90, 0x20, 0x18, 0xE8)
KEYS_PANEL = (0x10, 0x18, 0x28, 0xD0)
EXIT_PANEL = (0x80, 0x70, 0x20)

# The cursor's arrow, 16x16: '#' white, '+' dark edge, '.' transparent.
ARROW = [
    "+...............",
    "++..............",
    "+#+.............",
    "+##+............",
    "+###+...........",
    "+####+..........",
    "+#####+.........",
    "+######+........",
    "+#######+.......",
    "+########+......",
    "+#####+++++.....",
    "+##+##+.........",
    "+#+.+##+........",
    "++..+##+........",
    "+....+##+.......",
    ".....++++.......",
]


def tga(width, height, pixels):
    """pixels: rows from the top, each a list of (r, g, b, a)."""
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, 32, 0x28)
    body = bytearray()
    for row in pixels:
        for r, g, b, a in row:
            body += bytes((b, g, r, a))
    return header + bytes(body)


def screen_texture(blocks):
    """Sixteen 16x16 blocks: the colours of blocks (None: transparent; three values opaque,
    four with their alpha), the cursor at block 5."""
    rows = []
    for y in range(16):
        row = []
        for block in range(16):
            for x in range(16):
                if block == 5:
                    mark = ARROW[y][x]
                    row.append({"#": (255, 255, 255, 255), "+": (20, 20, 20, 255)}.get(mark, (0, 0, 0, 0)))
                elif block < len(blocks) and blocks[block]:
                    colour = blocks[block]
                    row.append(colour if len(colour) == 4 else colour + (255,))
                else:
                    row.append((0, 0, 0, 0))
        rows.append(row)
    return tga(256, 16, rows)


def career_texture():
    return screen_texture([MENU_PANEL, SAVES_PANEL, BUTTON_NORMAL, BUTTON_HOVERED, BUTTON_PRESSED, None,
                           OPTIONS_PANEL, RESULTS_PANEL, NOTICE_PANEL, KEYS_PANEL, EXIT_PANEL])


def bar_texture():
    rows = []
    for y in range(16):
        edge = y in (0, 15)
        colour = (0x90, 0x48, 0x10, 255) if edge else PANEL + (255,)
        rows.append([colour] * 32)
    return tga(32, 16, rows)


# ---- A baseline JPEG writer (YCbCr, no subsampling, the standard Huffman tables) ----------

ZIGZAG = [
    0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5, 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6, 7, 14, 21,
    28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61,
    54, 47, 55, 62, 63,
]
LUMA_QUANT = [
    16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55, 14, 13, 16, 24, 40, 57, 69, 56, 14, 17, 22, 29,
    51, 87, 80, 62, 18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81, 104, 113, 92, 49, 64, 78, 87, 103, 121,
    120, 101, 72, 92, 95, 98, 112, 100, 103, 99,
]
CHROMA_QUANT = [17, 18, 24, 47] + [99] * 4 + [18, 21, 26, 66] + [99] * 4 + [24, 26, 56] + [99] * 5 + [47, 66] + [99] * 38
DC_LUMA = ([0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0], list(range(12)))
DC_CHROMA = ([0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0], list(range(12)))
AC_LUMA = (
    [0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7D],
    [
        0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22, 0x71,
        0x14, 0x32, 0x81, 0x91, 0xA1, 0x08, 0x23, 0x42, 0xB1, 0xC1, 0x15, 0x52, 0xD1, 0xF0, 0x24, 0x33, 0x62, 0x72,
        0x82, 0x09, 0x0A, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x34, 0x35, 0x36, 0x37,
        0x38, 0x39, 0x3A, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59,
        0x5A, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x83,
        0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0xA2, 0xA3,
        0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xC2, 0xC3,
        0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xE1, 0xE2,
        0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA,
    ],
)
AC_CHROMA = (
    [0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77],
    [
        0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71, 0x13, 0x22,
        0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xA1, 0xB1, 0xC1, 0x09, 0x23, 0x33, 0x52, 0xF0, 0x15, 0x62, 0x72, 0xD1,
        0x0A, 0x16, 0x24, 0x34, 0xE1, 0x25, 0xF1, 0x17, 0x18, 0x19, 0x1A, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x35, 0x36,
        0x37, 0x38, 0x39, 0x3A, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58,
        0x59, 0x5A, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A,
        0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A,
        0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA,
        0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA,
        0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA,
    ],
)


def huffman_codes(table):
    counts, symbols = table
    codes = {}
    code = 0
    k = 0
    for length in range(1, 17):
        for _ in range(counts[length - 1]):
            codes[symbols[k]] = (code, length)
            code += 1
            k += 1
        code <<= 1
    return codes


class BitWriter:
    def __init__(self):
        self.out = bytearray()
        self.bits = 0
        self.count = 0

    def write(self, value, length):
        for i in range(length - 1, -1, -1):
            self.bits = (self.bits << 1) | ((value >> i) & 1)
            self.count += 1
            if self.count == 8:
                self.out.append(self.bits)
                if self.bits == 0xFF:
                    self.out.append(0)   # byte stuffing
                self.bits = 0
                self.count = 0

    def flush(self):
        while self.count:
            self.write(1, 1)


COSINES = [[math.cos((2 * x + 1) * u * math.pi / 16) for x in range(8)] for u in range(8)]


SCALES = [math.sqrt(0.5) if u == 0 else 1.0 for u in range(8)]


def fdct(block):
    """The 8x8 forward DCT, rows then columns."""
    rows = []
    for y in range(8):
        row = block[y * 8:y * 8 + 8]
        rows.append([0.5 * SCALES[u] * sum(row[x] * COSINES[u][x] for x in range(8)) for u in range(8)])
    out = [0.0] * 64
    for u in range(8):
        column = [rows[y][u] for y in range(8)]
        for v in range(8):
            out[v * 8 + u] = 0.5 * SCALES[v] * sum(column[y] * COSINES[v][y] for y in range(8))
    return out


def magnitude(value):
    size = abs(value).bit_length()
    bits = value if value >= 0 else value + (1 << size) - 1
    return size, bits


def encode_block(writer, block, quant, previous_dc, dc_codes, ac_codes):
    coefficients = fdct(block)
    quantised = [int(round(coefficients[ZIGZAG[i]] / quant[ZIGZAG[i]])) for i in range(64)]
    diff = quantised[0] - previous_dc
    size, bits = magnitude(diff)
    writer.write(*dc_codes[size])
    if size:
        writer.write(bits, size)
    run = 0
    for i in range(1, 64):
        value = quantised[i]
        if value == 0:
            run += 1
            continue
        while run > 15:
            writer.write(*ac_codes[0xF0])
            run -= 16
        size, bits = magnitude(value)
        writer.write(*ac_codes[(run << 4) | size])
        writer.write(bits, size)
        run = 0
    if run:
        writer.write(*ac_codes[0x00])
    return quantised[0]


def jpeg(width, height, pixel):
    """pixel(x, y) -> (r, g, b); width and height multiples of 8."""
    segments = bytearray(b"\xFF\xD8")
    segments += b"\xFF\xE0" + struct.pack(">H5sBBBHHBB", 16, b"JFIF\0", 1, 1, 0, 1, 1, 0, 0)
    for index, quant in enumerate((LUMA_QUANT, CHROMA_QUANT)):
        segments += b"\xFF\xDB" + struct.pack(">HB", 67, index) + bytes(quant[ZIGZAG[i]] for i in range(64))
    segments += b"\xFF\xC0" + struct.pack(">HBHHB", 17, 8, height, width, 3)
    segments += bytes((1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1))
    for table_class, index, table in ((0, 0, DC_LUMA), (1, 0, AC_LUMA), (0, 1, DC_CHROMA), (1, 1, AC_CHROMA)):
        counts, symbols = table
        segments += b"\xFF\xC4" + struct.pack(">HB", 3 + 16 + len(symbols), (table_class << 4) | index)
        segments += bytes(counts) + bytes(symbols)
    segments += b"\xFF\xDA" + struct.pack(">HB", 12, 3) + bytes((1, 0x00, 2, 0x11, 3, 0x11)) + bytes((0, 63, 0))

    dc_codes = [huffman_codes(DC_LUMA), huffman_codes(DC_CHROMA)]
    ac_codes = [huffman_codes(AC_LUMA), huffman_codes(AC_CHROMA)]
    writer = BitWriter()
    previous = [0, 0, 0]
    for by in range(0, height, 8):
        for bx in range(0, width, 8):
            planes = ([], [], [])
            for y in range(by, by + 8):
                for x in range(bx, bx + 8):
                    r, g, b = pixel(x, y)
                    planes[0].append(0.299 * r + 0.587 * g + 0.114 * b - 128)
                    planes[1].append(-0.168736 * r - 0.331264 * g + 0.5 * b)
                    planes[2].append(0.5 * r - 0.418688 * g - 0.081312 * b)
            for component in range(3):
                table = 0 if component == 0 else 1
                quant = LUMA_QUANT if component == 0 else CHROMA_QUANT
                previous[component] = encode_block(writer, planes[component], quant, previous[component],
                                                   dc_codes[table], ac_codes[table])
    writer.flush()
    return bytes(segments) + bytes(writer.out) + b"\xFF\xD9"


def sky_dome_texture():
    rows = []
    for y in range(64):
        # Streaks along the rings: a slow wave of the row, a faster one of row and column.
        shade = 246 + 4 * math.sin(y * 0.55) + 3 * math.sin(y * 1.7 + 1.3)
        row = []
        for x in range(64):
            value = int(round(min(255, shade + 2 * math.sin(x * 0.2 + y * 0.9))))
            row.append((value, value, value, 255))
        rows.append(row)
    return tga(64, 64, rows)


def sky_sun_texture():
    rows = []
    for y in range(64):
        row = []
        for x in range(64):
            r = math.hypot(x + 0.5 - 32, y + 0.5 - 32) / 32
            if r <= 0.3:
                alpha = 255
            else:
                alpha = int(round(255 * max(0.0, 1 - (r - 0.3) / 0.7) ** 2))
            row.append((255, 244, 214, alpha))
        rows.append(row)
    return tga(64, 64, rows)


def background(x, y):
    t = y / 191.0
    top = (0x30, 0x58, 0x90)
    return tuple(int(round(top[i] + (BACKDROP[i] - top[i]) * t)) for i in range(3))


def main():
    if len(sys.argv) != 2:
        sys.stderr.write("usage: make_textures.py <Data/Textures folder>\n")
        return 2
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    files = {
        "career.tga": career_texture(),
        "load.tga": bar_texture(),
        "back2_.jpg": jpeg(256, 192, background),
        "sky_dome.tga": sky_dome_texture(),
        "sky_sun.tga": sky_sun_texture(),
    }
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
