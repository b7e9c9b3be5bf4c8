#!/usr/bin/env python3
"""Writes the race's textures into the folder given as the only argument (Data/Textures of the
game's data folder): the track, the land, the cars, the props, the particles and shots, the
in-race display and the letterbox. DDS files are uncompressed 32-bit A8R8G8B8 without mip levels
(the game makes them); the "rust" looks of the cars are baseline JPEGs (the game looks for them
as loose files); the display's atlas is a TGA like the career screens'.

Every texture is drawn from a small formula with a fixed pseudo-random sequence, so the same
bytes come out on every run.
"""
import math
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_textures  # noqa: E402  (the TGA and JPEG writers)


class Noise:
    """A fixed linear congruential sequence: the same values on every run and platform."""

    def __init__(self, seed):
        self.state = seed & 0x7FFFFFFF

    def next(self):
        self.state = (self.state * 1103515245 + 12345) & 0x7FFFFFFF
        return self.state / 0x7FFFFFFF


def dds(width, height, pixel):
    """pixel(x, y) -> (r, g, b, a), rows from the top."""
    flags = 0x1 | 0x2 | 0x4 | 0x8 | 0x1000   # caps, height, width, pitch, pixel format
    header = struct.pack("<4sIIIIIII", b"DDS ", 124, flags, height, width, width * 4, 0, 0)
    header += b"\0" * 44
    header += struct.pack("<IIIIIIII", 32, 0x41, 0, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)
    header += struct.pack("<IIIII", 0x1000, 0, 0, 0, 0)
    body = bytearray()
    for y in range(height):
        for x in range(width):
            r, g, b, a = pixel(x, y)
            body += bytes((clamp(b), clamp(g), clamp(r), clamp(a)))
    return header + bytes(body)


def clamp(v):
    return max(0, min(255, int(round(v))))


def grain(seed, width, height, amount):
    noise = Noise(seed)
    return [[(noise.next() - 0.5) * amount for _ in range(width)] for _ in range(height)]


def asphalt():
    g = grain(11, 128, 128, 28)

    def pixel(x, y):
        v = 86 + g[y][x]
        # Edge lines along the road (u is across) and a dashed centre line.
        if x < 5 or x > 122:
            v = 215
        elif 61 <= x <= 66 and (y // 16) % 2 == 0:
            v = 200
        return (v, v, v + 4, 255)
    return dds(128, 128, pixel)


def verge():
    g = grain(12, 64, 64, 30)

    def pixel(x, y):
        u = x / 64.0
        if 0.25 <= u < 0.4 or 0.6 <= u < 0.75:      # kerbs: red and white blocks
            red = (y // 8) % 2 == 0
            return (200 + g[y][x] / 2, 40 + (160 if not red else 0), 40 + (160 if not red else 0), 255)
        if 0.4 <= u < 0.6:                          # beside the asphalt: gravel
            return (150 + g[y][x], 135 + g[y][x], 110 + g[y][x], 255)
        return (70 + g[y][x], 120 + g[y][x], 55 + g[y][x], 255)   # grass
    return dds(64, 64, pixel)


def land_colour(base=(70, 110, 50), seed=13, size=128):
    """base: the land's darkest colour (level1 grass, level2 dry sand)."""
    g = grain(seed, size, size, 20)

    def pixel(x, y):
        # Broad patches across the whole level (the land stretches this once over 3000 units).
        patch = 0.5 + 0.25 * math.sin(x * 0.09) * math.cos(y * 0.07) + 0.25 * math.sin((x + y) * 0.03)
        return (base[0] + 50 * patch + g[y][x], base[1] + 40 * patch + g[y][x], base[2] + 25 * patch + g[y][x], 255)
    return dds(size, size, pixel)


def land_detail():
    g = grain(14, 64, 64, 90)

    def pixel(x, y):
        v = 128 + g[y][x]
        return (v, v, v, 255)
    return dds(64, 64, pixel)


def paint(base, seed):
    g = grain(seed, 128, 128, 18)

    def pixel(x, y):
        r, gr, b = base
        shade = g[y][x]
        # Panel seams every 32 texels and a darker band for the lower body.
        if x % 32 == 0 or y % 32 == 0:
            shade -= 40
        if y > 96:
            shade -= 25
        return (r + shade, gr + shade, b + shade, 255)
    return dds(128, 128, pixel)


def wheel():
    def pixel(x, y):
        u = x / 64.0
        if u < 0.5:   # tread
            v = 30 + (18 if (y // 4) % 2 else 0)
            return (v, v, v, 255)
        r = math.hypot(x - 38.4, y - 32) / 22.4
        v = 160 if r < 0.45 else 60
        return (v, v, v + 5, 255)
    return dds(64, 64, pixel)


def radial(size, colour, power=2.0, core=0.0):
    def pixel(x, y):
        r = math.hypot(x + 0.5 - size / 2, y + 0.5 - size / 2) / (size / 2)
        a = 1.0 if r <= core else max(0.0, 1.0 - (r - core) / (1.0 - core)) ** power
        return tuple(clamp(c) for c in colour + (255 * a,))
    return pixel


def soft_disc(size, colour, power=2.0, core=0.0):
    return dds(size, size, radial(size, colour, power, core))


def flat(size, colour, seed=0, amount=0):
    g = grain(seed, size, size, amount)

    def pixel(x, y):
        return tuple(c + g[y][x] for c in colour) + (255,)
    return dds(size, size, pixel)


def checker(size, a, b, cells):
    def pixel(x, y):
        c = a if ((x * cells // size) + (y * cells // size)) % 2 == 0 else b
        return c + (255,)
    return dds(size, size, pixel)


def arrow():
    def pixel(x, y):
        # A white chevron on blue, pointing to the left of the sign (the way of travel).
        u, v = x / 64.0, y / 64.0
        on = abs(v - 0.5) < 0.35 and abs((u - 0.3) - abs(v - 0.5)) < 0.12
        return (240, 240, 240, 255) if on else (30, 70, 200, 255)
    return dds(64, 64, pixel)


def explosion_atlas():
    """4 x 4 frames of 32 texels: a fireball that swells and fades."""
    noise = grain(15, 128, 128, 0.35)

    def pixel(x, y):
        frame = (y // 32) * 4 + x // 32
        t = frame / 15.0
        cx, cy = x % 32 - 15.5, y % 32 - 15.5
        r = math.hypot(cx, cy) / (6 + 9 * t)
        heat = max(0.0, 1.0 - r + noise[y][x])
        a = min(1.0, heat * 1.6) * (1.0 - t * 0.8)
        return (255, 120 + 130 * (1 - t) * heat, 30 + 60 * (1 - t) * heat, 255 * a)
    return dds(128, 128, pixel)


def fire_atlas():
    """2 x 2 frames of flame."""
    noise = grain(16, 64, 64, 0.4)

    def pixel(x, y):
        cx, cy = x % 32 - 15.5, y % 32 - 20
        r = math.hypot(cx * 1.3, cy * 0.8) / 14
        heat = max(0.0, 1.0 - r + noise[y][x] * 0.5)
        return (255, 90 + 150 * heat, 20 + 40 * heat, 255 * min(1.0, heat * 1.5))
    return dds(64, 64, pixel)


def smoke():
    noise = grain(17, 64, 64, 0.3)

    def pixel(x, y):
        r = math.hypot(x - 31.5, y - 31.5) / 32
        a = max(0.0, 1.0 - r + noise[y][x]) ** 1.5
        return (90, 88, 84, 200 * min(1.0, a))
    return dds(64, 64, pixel)


def strip(width, height, colour):
    """A beam texture: bright along its middle row, fading to the edges; u runs along it."""
    def pixel(x, y):
        d = abs(y + 0.5 - height / 2) / (height / 2)
        a = max(0.0, 1.0 - d) ** 1.5
        return colour + (255 * a,)
    return dds(width, height, pixel)


def lightning():
    noise = Noise(18)
    path = []
    v = 8.0
    for _ in range(64):
        v = max(2.0, min(13.0, v + (noise.next() - 0.5) * 4))
        path.append(v)

    def pixel(x, y):
        d = abs(y - path[x])
        a = max(0.0, 1.0 - d / 3.0)
        return (200 + 55 * a, 220 + 35 * a, 255, 255 * a)
    return dds(64, 16, pixel)


# ---- The in-race display's atlas (hud.tga, 256 x 128) ----------------------------------------
# Blocks (u, v, w, h): see sample/Data/Interface/game_interface1024.int.

def hud():
    width, height = 256, 128
    rows = [[(0, 0, 0, 0)] * width for _ in range(height)]

    def fill(u, v, w, h, colour):
        for y in range(v, v + h):
            for x in range(u, u + w):
                rows[y][x] = colour

    fill(0, 0, 64, 64, (10, 14, 24, 170))          # panel backdrop
    fill(64, 0, 8, 16, (250, 210, 40, 255))        # ammunition bar, lit
    fill(72, 0, 8, 16, (255, 60, 30, 255))         # heat bar, lit
    fill(80, 0, 16, 16, (90, 200, 90, 255))        # super-weapon charge
    fill(96, 0, 16, 16, (60, 60, 60, 200))         # super-weapon empty
    fill(112, 0, 48, 16, (40, 40, 40, 220))        # empty slot
    fill(160, 0, 48, 16, (230, 230, 230, 255))     # weapon, current
    fill(208, 0, 48, 16, (120, 120, 120, 255))     # weapon, not current
    fill(0, 64, 256, 16, (0, 0, 0, 255))           # letterbox band
    for u, v in ((0, 96), (32, 96), (64, 96), (96, 96)):   # cursors: rings of four looks
        for y in range(32):
            for x in range(32):
                r = math.hypot(x - 15.5, y - 15.5)
                if 9 <= r <= 12 or (abs(x - 15.5) < 1 and abs(y - 15.5) < 4) or (abs(y - 15.5) < 1 and abs(x - 15.5) < 4):
                    tint = {(0, 96): (255, 255, 255), (32, 96): (255, 140, 40), (64, 96): (90, 200, 255),
                            (96, 96): (255, 230, 90)}[(u, v)]
                    rows[v + y][u + x] = tint + (255,)
    return make_textures.tga(width, height, rows)


def rust(base):
    noise = Noise(19)
    spots = [[noise.next() for _ in range(64)] for _ in range(64)]

    def pixel(x, y):
        s = spots[y][x]
        return tuple(int(c * 0.35 + 60 * s) for c in base)
    return make_textures.jpeg(64, 64, pixel)


def main():
    if len(sys.argv) != 2:
        sys.stderr.write("usage: make_race_textures.py <Data/Textures folder>\n")
        return 2
    folder = sys.argv[1]
    for level in ("level1", "level2"):
        os.makedirs(os.path.join(folder, level), exist_ok=True)
    jeep, red, green = (150, 140, 90), (170, 50, 40), (60, 120, 60)
    files = {
        "asphalt.dds": asphalt(),
        "verge.dds": verge(),
        "level1/color.dds": land_colour(),
        "level1/detail1.dds": land_detail(),
        "level2/color.dds": land_colour((140, 115, 70), 15, 64),
        "level2/detail1.dds": land_detail(),
        "jeep.dds": paint(jeep, 20),
        "jeep_red.dds": paint(red, 21),
        "jeep_green.dds": paint(green, 22),
        "wheel.dds": wheel(),
        "shadow_car.dds": soft_disc(64, (0, 0, 0), 1.2, 0.3),
        "flare.dds": soft_disc(64, (255, 220, 120), 2.0, 0.1),
        "glow.dds": soft_disc(64, (120, 220, 255), 1.5, 0.2),
        "glow_shot.tga": None,
        "barrel.dds": flat(32, (40, 90, 160), 23, 20),
        "wreck.dds": flat(32, (70, 55, 45), 24, 30),
        "finish.dds": checker(64, (20, 20, 20), (235, 235, 235), 8),
        "arrow.dds": arrow(),
        "bonus.dds": checker(32, (240, 200, 40), (200, 60, 40), 4),
        "spark.dds": soft_disc(16, (255, 220, 150), 1.0, 0.3),
        "spark_blue.dds": soft_disc(16, (120, 180, 255), 1.0, 0.3),
        "dust.dds": soft_disc(32, (170, 155, 130), 1.5, 0.0),
        "debris.dds": flat(16, (60, 55, 50), 25, 40),
        "smoke.dds": smoke(),
        "fire.dds": fire_atlas(),
        "explosion.dds": explosion_atlas(),
        "tracer.dds": strip(32, 8, (255, 230, 140)),
        "plasma.dds": soft_disc(32, (120, 255, 160), 1.5, 0.2),
        "gauss.dds": strip(32, 8, (140, 200, 255)),
        "razlom.dds": lightning(),
        "wall.dds": soft_disc(32, (200, 200, 255), 0.8, 0.6),
    }
    glow = radial(64, (255, 200, 120), 2.0, 0.1)
    files["glow_shot.tga"] = make_textures.tga(64, 64, [[glow(x, y) for x in range(64)] for y in range(64)])
    files["hud.tga"] = hud()
    for name, base in (("jeep", jeep), ("jeep_red", red), ("jeep_green", green), ("wheel", (50, 50, 50))):
        files[name + "rust.jpg"] = rust(base)
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
