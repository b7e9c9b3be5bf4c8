#!/usr/bin/env python3
"""Writes the sample's track and models: the text sources of every mesh (qrmesh) and of the
level file (qrlevel), built at once into the game's data folder.

    make_track.py <qrmesh> <qrlevel> <Data folder> <work folder>

The work folder receives the sources (level1.txt, level2.txt and one .mesh per binary); the
Data folder receives Levels\\level1.lvl and level2.lvl, the binaries in Meshes and the
descriptions that follow from the geometry (the track sectors' .rdf files and the computer cars'
model files). Hand-written descriptions live in sample/Data/Meshes.

Each track is a ring of two straights joined by two half circles, driven anticlockwise seen
from above: the racing line runs along increasing spline distance. level1 is the short, round
ring the single race and the career's first race use; level2 is long and narrow-bended, made for
time runs (checkpoints worth more seconds) and for the menu's fly-over along its centre line.
Across the road the cross-section is flat (SECTION): the asphalt, a strip of gravel, a kerb and
a wide verge of grass on either side, sloping down to the land plane at its far edge.

World: z up; a car's forward is -y. Faces are wound anticlockwise seen from their front (the
right-hand normal points at the viewer). The same bytes come out on every run.
"""
import math
import os
import subprocess
import sys

ROAD = 9.0                 # half width of the asphalt
# The cross-section, from the inside out: (offset from the centre line, height). Offsets grow to
# the right of the direction of travel (outward). The ground is flat and open on both sides: a
# strip of gravel, a kerb and a wide verge of grass, sloping down to the land at its far edge. A
# car that runs wide drives on and back; a wall or bank there would tip it, hold it aslant or
# pin its nose, and a car beyond the far edge has no ground under it, which puts it back on the
# track.
SECTION = [(-30.0, -0.6), (-26.0, 0.0), (-12.0, 0.0), (-10.5, 0.0), (-ROAD, 0.0),
           (ROAD, 0.0), (10.5, 0.0), (12.0, 0.0), (26.0, 0.0), (30.0, -0.6)]
# The verge texture's u at each point of the cross-section: grass, kerb, gravel, [asphalt],
# gravel, kerb, grass (sample/make_race_textures.py draws the texture in these bands).
VERGE_U = [0.0, 0.1, 0.25, 0.4, 0.5, 0.5, 0.6, 0.75, 0.9, 1.0]
GROUND = SECTION[-1][0]    # half width of the ground: the land beyond it holds nothing up
# A checkpoint counts a car whose middle stands in its box: 6 along the road, more than a car at
# top speed moves in a frame, and across it the whole ground, verges included, and the land
# beside it, down to well below it. A car that runs over the ground's edge falls there until the
# game puts it back: once the terrain cells under it (6 units square) hold none of the edge's
# triangles, some 6 to 9 units out; or, while it slides along below the edge, once it falls
# steeply 10 units below the ground, which at the car's top speed on nitro is some 150 down.
CHECKPOINT_ACROSS = GROUND + 12.0
CHECKPOINT_TOP, CHECKPOINT_BOTTOM = 7.0, -150.0
SECTORS = "abcdefgh"


class Ring:
    """One track's shape and names: the straights' length, the half circles' radius (of the
    centre line), the level's name and the name prefix of its drawn sectors (a sector object's
    name is the prefix and a letter; it may not end in a digit, which the game would strip)."""

    def __init__(self, level, number, straight, radius, sector_prefix, checkpoint_value, straight_step):
        self.level = level
        self.number = number
        self.straight = straight
        self.radius = radius
        self.sector_prefix = sector_prefix
        self.checkpoint_value = checkpoint_value
        self.straight_step = straight_step    # rows along a straight (flat, so few will do)


RINGS = [Ring("level1", 1, 240.0, 90.0, "trk_", 20, 8.0),
         Ring("level2", 2, 420.0, 60.0, "ring_", 24, 30.0)]

WHITE = "ffffffff"


# ---- Centre line ----------------------------------------------------------------------------

def centre_samples(ring):
    """(x, y, heading of travel) every few units around the ring, starting on the lower straight
    at the start line (x = 0), going +x."""
    samples = []
    half = ring.straight / 2.0
    radius = ring.radius
    # Lower straight from x = 0 to +half, then the right half circle, the upper straight, the
    # left half circle and the lower straight back to x = 0.
    def straight(x0, x1, y, heading):
        step = ring.straight_step
        n = max(1, int(round(abs(x1 - x0) / step)))
        for i in range(n):
            t = i / n
            samples.append((x0 + (x1 - x0) * t, y, heading))

    def arc(cx, a0, a1, step=4.0):
        n = max(1, int(round(abs(a1 - a0) * radius / step)))
        for i in range(n):
            a = a0 + (a1 - a0) * i / n
            samples.append((cx + radius * math.cos(a), radius * math.sin(a), a + math.pi / 2))

    straight(0.0, half, -radius, 0.0)
    arc(half, -math.pi / 2, math.pi / 2)
    straight(half, -half, radius, math.pi)
    arc(-half, math.pi / 2, 3 * math.pi / 2)
    straight(-half, 0.0, -radius, 0.0)
    return samples


def lap_length(ring):
    return 2 * ring.straight + 2 * math.pi * ring.radius


def point_at(ring, distance):
    """Centre-line point and heading at a distance along the ring from the start line."""
    d = distance % lap_length(ring)
    half = ring.straight / 2.0
    radius = ring.radius
    arc_len = math.pi * radius
    if d < half:
        return (d, -radius, 0.0)
    d -= half
    if d < arc_len:
        a = -math.pi / 2 + d / radius
        return (half + radius * math.cos(a), radius * math.sin(a), a + math.pi / 2)
    d -= arc_len
    if d < ring.straight:
        return (half - d, radius, math.pi)
    d -= ring.straight
    if d < arc_len:
        a = math.pi / 2 + d / radius
        return (-half + radius * math.cos(a), radius * math.sin(a), a + math.pi / 2)
    d -= arc_len
    return (-half + d, -radius, 0.0)


def offset_point(x, y, heading, offset):
    """The point `offset` units to the right of (x, y) for travel along heading."""
    # Right of travel direction (cos h, sin h) is (sin h, -cos h).
    return (x + offset * math.sin(heading), y - offset * math.cos(heading))


# ---- Meshes ---------------------------------------------------------------------------------

def fmt(v):
    text = "%.4f" % v
    text = text.rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


class Node:
    """One mesh node: raw vertices and indices, children, and for physics files its placement,
    body and box geometry."""

    def __init__(self, name, place=(0.0, 0.0, 0.0), body=None, geoms=()):
        self.name = name
        self.place = place
        self.body = body          # (s1, s2, s3, mass) or None
        self.geoms = list(geoms)  # (sx, sz, sy, px, py, pz, mass)
        self.verts = []
        self.idx = []
        self.children = []

    def vertex(self, p, n, uv, colour=WHITE):
        self.verts.append((p, n, uv, colour))
        return len(self.verts) - 1

    def quad(self, a, b, c, d, uvs=((0, 0), (1, 0), (1, 1), (0, 1))):
        """Four corners anticlockwise seen from the front."""
        n = normal(a, b, c)
        base = len(self.verts)
        for p, uv in zip((a, b, c, d), uvs):
            self.vertex(p, n, uv)
        self.idx += [base, base + 1, base + 2, base, base + 2, base + 3]

    def box(self, centre, half, uv_scale=1.0):
        cx, cy, cz = centre
        hx, hy, hz = half
        p = [(cx + sx * hx, cy + sy * hy, cz + sz * hz) for sz in (-1, 1) for sy in (-1, 1) for sx in (-1, 1)]
        # p index: bit 0 x, bit 1 y, bit 2 z
        faces = [(1, 3, 7, 5), (2, 0, 4, 6), (3, 2, 6, 7), (0, 1, 5, 4), (4, 5, 7, 6), (2, 3, 1, 0)]
        for f in faces:
            self.quad(*(p[i] for i in f), uvs=((0, 0), (uv_scale, 0), (uv_scale, uv_scale), (0, uv_scale)))

    def cylinder_x(self, centre, radius, half_width, segments=12):
        """A wheel: a cylinder along x."""
        cx, cy, cz = centre
        ring = [(math.cos(2 * math.pi * i / segments), math.sin(2 * math.pi * i / segments)) for i in range(segments)]
        for i in range(segments):
            (c0, s0), (c1, s1) = ring[i], ring[(i + 1) % segments]
            a = (cx - half_width, cy + radius * c0, cz + radius * s0)
            b = (cx - half_width, cy + radius * c1, cz + radius * s1)
            c = (cx + half_width, cy + radius * c1, cz + radius * s1)
            d = (cx + half_width, cy + radius * c0, cz + radius * s0)
            self.quad(a, b, c, d, uvs=((0, i / segments), (0, (i + 1) / segments), (0.25, (i + 1) / segments),
                                       (0.25, i / segments)))
        for side in (-1, 1):
            centre_index = self.vertex((cx + side * half_width, cy, cz), (side, 0, 0), (0.6, 0.5))
            first = len(self.verts)
            for c0, s0 in ring:
                self.vertex((cx + side * half_width, cy + radius * c0, cz + radius * s0), (side, 0, 0),
                            (0.6 + 0.35 * c0, 0.5 + 0.35 * s0))
            for i in range(segments):
                j = (i + 1) % segments
                if side > 0:
                    self.idx += [centre_index, first + i, first + j]
                else:
                    self.idx += [centre_index, first + j, first + i]

    def bounds(self):
        xs = [v[0][0] for v in self.verts] or [0.0]
        ys = [v[0][1] for v in self.verts] or [0.0]
        zs = [v[0][2] for v in self.verts] or [0.0]
        return (min(xs), min(ys), min(zs)), (max(xs), max(ys), max(zs))


def normal(a, b, c):
    u = [b[i] - a[i] for i in range(3)]
    v = [c[i] - a[i] for i in range(3)]
    n = (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])
    length = math.sqrt(sum(x * x for x in n)) or 1.0
    return tuple(x / length for x in n)


def node_source(node, physics, depth=1):
    pad = "  " * depth
    lines = [pad[:-2] + "node " + node.name]
    if physics:
        lines.append(pad + "place %s %s %s" % tuple(fmt(v) for v in node.place))
        if node.body:
            lines.append(pad + "body %s %s %s %s" % tuple(fmt(v) for v in node.body))
        else:
            lines.append(pad + "body 0 0 0 0")
    for p, n, uv, colour in node.verts:
        lines.append(pad + "vert %s %s %s %s %s %s %s 00000000 %s %s 0 0" % (
            fmt(p[0]), fmt(p[1]), fmt(p[2]), fmt(n[0]), fmt(n[1]), fmt(n[2]), colour, fmt(uv[0]), fmt(uv[1])))
    for i in range(0, len(node.idx), 12):
        lines.append(pad + "idx " + " ".join(str(k) for k in node.idx[i:i + 12]))
    if not physics and node.verts:
        (x0, y0, z0), (x1, y1, z1) = node.bounds()
        lines.append(pad + "box %s %s %s %s %s %s" % tuple(fmt(v) for v in (
            (x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2, (x1 - x0) / 2, (y1 - y0) / 2, (z1 - z0) / 2)))
    if physics:
        for sx, sz, sy, px, py, pz, mass in node.geoms:
            lines.append(pad + "geom box %s %s %s %s %s %s 0 0 0 1 %s" % tuple(
                fmt(v) for v in (sx, sz, sy, px, py, pz, mass)))
    for child in node.children:
        lines += node_source(child, physics, depth + 1)
    lines.append(pad[:-2] + "end")
    return lines


def mesh_source(comment, nodes, physics):
    lines = ["# " + comment, "# Written by sample/make_track.py.", "format " + ("physics" if physics else "plain")]
    for node in nodes:
        lines += node_source(node, physics)
    return "\n".join(lines) + "\n"


# ---- The track ------------------------------------------------------------------------------

def ring_rows(samples):
    """For each centre sample, the cross-section points (x, y, z) from the inside out, and the
    distance along the ring."""
    rows = []
    distance = 0.0
    previous = None
    for x, y, heading in samples:
        if previous:
            distance += math.hypot(x - previous[0], y - previous[1])
        previous = (x, y)
        points = []
        for offset, height in SECTION:
            px, py = offset_point(x, y, heading, offset)   # inside is left of travel
            points.append((px, py, height))
        rows.append((points, distance))
    return rows


def strip_quads(node, rows, columns, u_of_column, v_scale, first_row, last_row):
    """Quads between consecutive rows over the given cross-section columns (pairs)."""
    total = rows[-1][1] + math.hypot(rows[0][0][0][0] - rows[-1][0][0][0], rows[0][0][0][1] - rows[-1][0][0][1])
    for r in range(first_row, last_row):
        a_row, a_dist = rows[r % len(rows)]
        b_row, b_dist = rows[(r + 1) % len(rows)]
        if r + 1 >= len(rows):
            b_dist = total
        for c in columns:
            # Columns run from the inside out, rows along the travel: inside to outside is the
            # travel's right, so (a[c], b[c], b[c+1], a[c+1]) is anticlockwise seen from above.
            p0, p1 = a_row[c], a_row[c + 1]
            q0, q1 = b_row[c], b_row[c + 1]
            v0, v1 = a_dist / v_scale, b_dist / v_scale
            node.quad(p0, p1, q1, q0, uvs=((u_of_column[c], v0), (u_of_column[c + 1], v0),
                                             (u_of_column[c + 1], v1), (u_of_column[c], v1)))


def track_meshes(ring):
    samples = centre_samples(ring)
    rows = ring_rows(samples)
    road_columns = [4]
    verge_columns = [0, 1, 2, 3, 5, 6, 7, 8]
    road_u = {4: 0.0, 5: 1.0}
    verge_u = dict(enumerate(VERGE_U))

    # The physics terrain: the whole ring in one node.
    # Named "road": the only mesh name whose vertices stay with it (others become shared static
    # meshes), and the physics builds its terrain from them.
    terrain = Node("road")
    strip_quads(terrain, rows, range(len(SECTION) - 1), verge_u, 20.0, 0, len(rows))

    # The drawn track in sectors: each sector's root node holds the verges, its child the asphalt.
    sectors = []
    count = len(rows)
    for s, letter in enumerate(SECTORS):
        first = count * s // len(SECTORS)
        last = count * (s + 1) // len(SECTORS)
        root = Node(ring.sector_prefix + letter, body=(0.0, 0.0, 0.0, 0.0))
        strip_quads(root, rows, verge_columns, verge_u, 20.0, first, last)
        asphalt = Node("asphalt", body=(0.0, 0.0, 0.0, 0.0))
        strip_quads(asphalt, rows, road_columns, road_u, 18.0, first, last)
        root.children.append(asphalt)
        sectors.append(root)
    return terrain, sectors


# ---- Models ---------------------------------------------------------------------------------

# Masses. The cars are light: a car's drag grows with its speed whatever its mass, so a light
# car reaches the top speed its pull gives (jeep.xml, jeep_enemy.xml) within a few seconds,
# and the computer drivers, who always pull in full, keep to it. Everything a car meets is
# weighed against it.
CAR_MASS = 4.0
BARREL_MASS = 0.5
WRECK_MASS = 6.0
MINE_MASS = 0.35
GIB_MASS = 0.15


def car_model(name):
    """A small armed jeep: 2.4 wide over its wheels, 4 long. The body's origin is its centre of
    mass, low in the hull: the ground lies 0.5 below it, where the suspension (jeep.xml) holds
    it, so the wheels' grip has a short lever to roll the car with. The collision box covers the
    wheels too: cars side by side meet body to body, never a wheel over the other's body. Parts:
    wheels w0 to w3 (front left, front right, rear left, rear right; front at -y), the machine
    gun "mgun" with its four muzzle flares, the rocket launcher "rlauncher", the brake and
    reverse lights, the exhaust "tube" and the "glass"."""
    root = Node(name, body=(2.8, 1.2, 4.2, CAR_MASS), geoms=[(2.8, 1.2, 4.2, 0.0, 0.0, -0.3, CAR_MASS)])
    root.box((0.0, 0.1, 0.15), (1.0, 1.9, 0.35))          # hull
    root.box((0.0, 0.5, 0.75), (0.85, 0.8, 0.25))         # cabin
    root.box((0.0, -1.75, 0.1), (0.95, 0.2, 0.15))        # bumper
    wheel_places = [(-1.2, -1.35), (1.2, -1.35), (-1.2, 1.35), (1.2, 1.35)]
    for i, (x, y) in enumerate(wheel_places):
        wheel = Node("w%d" % i, place=(x, y, -0.05))
        wheel.cylinder_x((0.0, 0.0, 0.0), 0.45, 0.18)
        root.children.append(wheel)
    glass = Node("glass", place=(0.0, -0.15, 0.8))
    glass.quad((-0.8, 0.0, -0.2), (0.8, 0.0, -0.2), (0.8, 0.1, 0.2), (-0.8, 0.1, 0.2),
               uvs=((0.5, 0.0), (1.0, 0.0), (1.0, 0.25), (0.5, 0.25)))
    root.children.append(glass)
    gun = Node("mgun", place=(0.0, 0.2, 1.15))
    gun.box((0.0, 0.0, 0.0), (0.12, 0.2, 0.12))
    gun.box((0.0, -0.55, 0.0), (0.05, 0.4, 0.05))
    for k, suffix in enumerate(("", "_01", "_02", "_03")):
        flare = Node("flare_mgun" + suffix, place=(0.0, -1.0, 0.0))
        angle = k * math.pi / 4
        c, s = 0.25 * math.cos(angle), 0.25 * math.sin(angle)
        flare.quad((-c, 0.0, -s), (c, 0.0, s), (c, -0.2, s + 0.05), (-c, -0.2, -s + 0.05),
                   uvs=((0.5, 0.5), (1.0, 0.5), (1.0, 1.0), (0.5, 1.0)))
        gun.children.append(flare)
    root.children.append(gun)
    launcher = Node("rlauncher", place=(0.6, 1.0, 0.8))
    launcher.box((0.0, 0.0, 0.0), (0.15, 0.45, 0.15))
    for k, suffix in enumerate(("", "_01", "_02", "_03")):
        launcher.children.append(Node("flare_rlauncher" + suffix, place=(0.0, -0.5, 0.0)))
    root.children.append(launcher)
    for part, colour_y in (("stoplights", 2.01), ("stoplights2", 2.02), ("backlights", 2.01), ("backlights2", 2.02)):
        light = Node(part, place=(0.0, colour_y, 0.25 if part.startswith("stop") else 0.05))
        for x in (-0.7, 0.5):
            light.quad((x + 0.2, 0.0, -0.06), (x, 0.0, -0.06), (x, 0.0, 0.06), (x + 0.2, 0.0, 0.06),
                       uvs=((0.75, 0.75), (0.8, 0.75), (0.8, 0.8), (0.75, 0.8)))
        root.children.append(light)
    tube = Node("tube", place=(0.6, 2.0, -0.15))
    root.children.append(tube)
    return root


def barrel_model():
    node = Node("barrel", body=(0.8, 1.2, 0.8, BARREL_MASS), geoms=[(0.8, 1.2, 0.8, 0.0, 0.0, 0.0, BARREL_MASS)])
    node.cylinder_x((0.0, 0.0, 0.6), 0.4, 0.6, segments=10)
    return node


def wreck_model():
    node = Node("wreck", body=(2.0, 1.0, 4.0, WRECK_MASS), geoms=[(2.0, 1.0, 4.0, 0.0, 0.0, 0.0, WRECK_MASS)])
    node.box((0.0, 0.0, 0.5), (1.0, 2.0, 0.5))
    node.box((0.1, 0.4, 1.2), (0.8, 0.8, 0.25))
    return node


def static_model(name, boxes):
    node = Node(name, body=(0.0, 0.0, 0.0, 0.0))
    for centre, half in boxes:
        node.box(centre, half)
    return node


def shot_model(name, length, radius):
    """A shot's model points along its local -y."""
    node = Node(name)
    node.box((0.0, 0.0, 0.0), (radius, length / 2, radius))
    return node


def debris_model(name, size, mass):
    node = Node(name, body=(size, size, size, mass), geoms=[(size, size, size, 0.0, 0.0, -size / 2, mass)])
    node.box((0.0, 0.0, 0.0), (size / 2, size / 2, size / 2))
    return node


def bonus_model(name, mark):
    """A pick-up: a spinning-looking box with its marker part (the part the cars test)."""
    root = Node(name, body=(0.0, 0.0, 0.0, 0.0))
    root.box((0.0, 0.0, 0.8), (0.6, 0.6, 0.6))
    if mark:
        glow = Node(mark, body=(0.0, 0.0, 0.0, 0.0))
        glow.quad((-0.9, 0.0, 0.0), (0.9, 0.0, 0.0), (0.9, 0.0, 1.8), (-0.9, 0.0, 1.8))
        root.children.append(glow)
    return root


def flat_quad(name, half):
    node = Node(name)
    node.quad((-half, -half, 0.0), (half, -half, 0.0), (half, half, 0.0), (-half, half, 0.0))
    return node


# ---- Descriptions that follow from the geometry ---------------------------------------------

def sector_rdf(name):
    return ("geometry=%s.p3d\n"
            "// One sector of a ring: the verges (root) and the asphalt; no collision\n"
            "// of their own: the road physics carries the cars.\n"
            "[%s]\neffectfile=simple.fx\ntexturefile1=verge.dds\ncollision=0\n"
            "[asphalt]\neffectfile=simple.fx\ntexturefile1=asphalt.dds\ncollision=0\n") % (name, name)


# Computer cars take "<model>_enemy<i>.rdf"; a single race uses the player's model, otherwise the
# first five names of the computer-car list can come up on level 1.
ENEMY_MODELS = ["jeep", "datsun", "buggy", "bakkie", "monster", "celica"]
ENEMY_PAINT = ["jeep_red.dds", "jeep_green.dds"]


def enemy_rdf(model, index):
    paint = ENEMY_PAINT[(index - 1) % len(ENEMY_PAINT)]
    return ("geometry=jeep.p3d\n"
            "// A computer car (%s, start %d): the sample's jeep in another paint. Its script\n"
            "// answers the hits the car takes.\n"
            "description=jeep_enemy.xml\n"
            "[car]\neffectfile=car.fx\ntexturefile1=%s\nscript=enemy%d\n"
            "[w]\neffectfile=car.fx\ntexturefile1=wheel.dds\n"
            "[flare_mgun]\neffectfile=particle_add.fx\ntexturefile1=flare.dds\nvisible=0\nshadow=0\n"
            "[glass]\neffectfile=car.fx\ntexturefile1=%s\n"
            "[stoplights]\neffectfile=car.fx\ntexturefile1=%s\n"
            "[backlights]\neffectfile=car.fx\ntexturefile1=%s\n"
            "// The gun and its flares take no shadow into their box (the car's shadow is its\n"
            "// decal): the script judges the car lying by where the gun stands over it.\n"
            "[mgun]\neffectfile=car.fx\ntexturefile1=%s\nshadow=0\n"
            "[rlauncher]\neffectfile=car.fx\ntexturefile1=%s\n"
            "[tube]\neffectfile=car.fx\ntexturefile1=%s\n"
            "[flare_rlauncher]\neffectfile=particle_add.fx\ntexturefile1=flare.dds\nvisible=0\n"
            ) % ((model, index, paint, index) + (paint,) * 6)


# ---- Level ---------------------------------------------------------------------------------

def quaternion_z(angle):
    return (0.0, 0.0, math.sin(angle / 2), math.cos(angle / 2))


def car_rotation(heading):
    """Start rotation of a car (used as stored): forward -y turned onto the heading."""
    return quaternion_z(heading + math.pi / 2)


def object_rotation(heading):
    """Stored rotation of a level object (placed with its conjugate): local +x along travel."""
    q = quaternion_z(heading)
    return (-q[0], -q[1], -q[2], q[3])


def level_source(ring):
    lines = ["// %s: one of the sample's rings, written by sample/make_track.py and built by qrlevel." % ring.level,
             "header -1500 -1500 1500 1500"]

    def obj(name, x, y, z, q=(0.0, 0.0, 0.0, 1.0)):
        lines.append('object "%s" %s %s %s %s %s %s %s' % ((name, fmt(x), fmt(y), fmt(z)) + tuple(fmt(v) for v in q)))

    # Cars on the grid, behind the start line (x = 0 on the lower straight), facing +x.
    player_rot = car_rotation(0.0)
    obj("player", -12.0, -ring.radius + 3.5, 0.0, player_rot)
    obj("enemy1", -12.0, -ring.radius - 3.5, 0.0, player_rot)
    obj("enemy2", -22.0, -ring.radius + 0.0, 0.0, player_rot)
    # The start line between its two posts; the finish banner over it.
    left = offset_point(0.0, -ring.radius, 0.0, -(ROAD + 1.0))
    right = offset_point(0.0, -ring.radius, 0.0, ROAD + 1.0)
    obj("stolb_start_left", left[0], left[1], 0.0)
    obj("stolb_start_right", right[0], right[1], 0.0)
    obj("finish", 0.0, -ring.radius, 0.0, object_rotation(0.0))
    # Checkpoints around the ring with their time values, hidden boxes across the ground.
    quarter = lap_length(ring) / 4
    for k in range(1, 4):
        x, y, h = point_at(ring, quarter * k)
        obj("checkpoint%d,%d" % (k, ring.checkpoint_value), x, y, 0.0, object_rotation(h))
    # Numbered gates a script can show, and the enemy sources of the mission file.
    for k, d in ((1, 0.15), (2, 0.65)):
        x, y, h = point_at(ring, lap_length(ring) * d)
        obj("chk%d_gate" % k, x, y, 0.0, object_rotation(h))
    for key, d in (("north", 0.55), ("south", 0.05)):
        x, y, h = point_at(ring, lap_length(ring) * d)
        px, py = offset_point(x, y, h, 11.0)
        obj("src_%s1" % key, px, py, 0.0)
    # Direction arrows before the bends.
    for k, d in ((1, 0.08), (2, 0.58)):
        x, y, h = point_at(ring, lap_length(ring) * d)
        px, py = offset_point(x, y, h, 15.0)
        obj("arrow_blue%d" % k, px, py, 3.0, object_rotation(h))
    # Barrels along the outside of the bends and a wreck at the back straight.
    for k, d in enumerate((0.18, 0.21, 0.24, 0.68, 0.71, 0.74)):
        x, y, h = point_at(ring, lap_length(ring) * d)
        px, py = offset_point(x, y, h, ROAD - 1.5)
        obj("barrel%d" % (k + 1), px, py, 0.1)
    x, y, h = point_at(ring, lap_length(ring) * 0.45)
    px, py = offset_point(x, y, h, -(ROAD - 2.5))
    obj("wreck", px, py, 0.0, object_rotation(h + 0.3))
    # The drawn track, one object per sector, at the origin.
    for letter in SECTORS:
        obj(ring.sector_prefix + letter, 0.0, 0.0, 0.0)

    # Splines: the racing line, the centre line and the right-hand line, all closed lists of
    # points around the ring in the direction of travel, in straight pieces of at least `step`.
    # The game puts a car back on the racing line searching from the node tied to the piece the
    # car was last found on; a piece that no node (one every 10.5 units) begins in is tied to the
    # line's first node instead, beside the start line, and from there the search keeps within
    # reach of the start: a car on the far straight would be put back on the near one. So the
    # racing line's pieces are longer than a node.
    def spline(name, offset, step=6.0):
        lines.append("spline %s 0" % name)
        n = int(lap_length(ring) / step)
        last = None
        for i in range(n):
            x, y, h = point_at(ring, i * lap_length(ring) / n)
            px, py = offset_point(x, y, h, offset)
            point = (round(px, 3), round(py, 3))
            if point != last:
                lines.append("point %s %s 0" % (fmt(point[0]), fmt(point[1])))
            last = point
    spline("path", -1.5, 11.0)
    spline("c_path", 0.0)
    spline("right", ROAD - 3.0)
    return "\n".join(lines) + "\n"


# ---- Output ---------------------------------------------------------------------------------

def main():
    if len(sys.argv) != 5:
        sys.stderr.write("usage: make_track.py <qrmesh> <qrlevel> <Data folder> <work folder>\n")
        return 2
    qrmesh, qrlevel, data, work = sys.argv[1:]
    meshes = os.path.join(data, "Meshes")
    levels = os.path.join(data, "Levels")
    for folder in (meshes, levels, work):
        os.makedirs(folder, exist_ok=True)

    def build_mesh(file_name, comment, nodes, physics):
        source = os.path.join(work, file_name + ".mesh")
        with open(source, "w", newline="\n") as out:
            out.write(mesh_source(comment, nodes, physics))
        subprocess.run([qrmesh, "build", source, os.path.join(meshes, file_name)], check=True)

    for ring in RINGS:
        terrain, sectors = track_meshes(ring)
        build_mesh("road_phys%d.bin" % ring.number, "%s's road physics: the whole ring as one terrain mesh" % ring.level,
                   [terrain], False)
        for letter, sector in zip(SECTORS, sectors):
            name = ring.sector_prefix + letter
            build_mesh(name + ".p3d", "one drawn sector of %s's ring" % ring.level, [sector], True)
            with open(os.path.join(meshes, name + ".rdf"), "w", newline="\n") as out:
                out.write(sector_rdf(name))
    build_mesh("land.bin", "the land plane (the level replaces its corners)", [flat_quad("land", 1500.0)], False)
    build_mesh("shadow.bin", "a car's shadow (rebuilt on the terrain every frame)", [flat_quad("shadow", 1.0)], False)
    # The root is named "car": the one mesh name that keeps its vertices when its mesh is made a
    # shared static mesh, which a car needs, since the level draws its copy unshared.
    build_mesh("jeep.p3d", "the sample's car", [car_model("car")], True)
    build_mesh("barrel.p3d", "a barrel that blows up when a car hits it", [barrel_model()], True)
    build_mesh("wreck.p3d", "a burnt-out car by the track", [wreck_model()], True)
    build_mesh("finish.p3d", "the finish banner over the start line", [static_model("finish", [
        ((0.0, -ROAD - 1.5, 3.5), (0.4, 0.4, 3.5)), ((0.0, ROAD + 1.5, 3.5), (0.4, 0.4, 3.5)),
        ((0.0, 0.0, 7.4), (0.5, ROAD + 1.9, 0.8))])], True)
    build_mesh("checkpoint.p3d", "a checkpoint's region across the ground (hidden)", [static_model("checkpoint", [
        ((0.0, 0.0, (CHECKPOINT_TOP + CHECKPOINT_BOTTOM) / 2),
         (3.0, CHECKPOINT_ACROSS, (CHECKPOINT_TOP - CHECKPOINT_BOTTOM) / 2))])], True)
    build_mesh("gate.p3d", "a numbered gate", [static_model("gate", [
        ((0.0, -ROAD - 0.5, 2.5), (0.3, 0.3, 2.5)), ((0.0, ROAD + 0.5, 2.5), (0.3, 0.3, 2.5)),
        ((0.0, 0.0, 5.2), (0.3, ROAD + 0.8, 0.3))])], True)
    build_mesh("arrow_blue.p3d", "a direction sign", [static_model("arrow_blue", [
        ((0.0, 0.0, 0.0), (0.2, 2.0, 1.0)), ((0.0, 0.0, -2.0), (0.15, 0.15, 1.0))])], True)
    build_mesh("rocket.bin", "a rocket (points along -y)", [shot_model("rocket", 1.0, 0.12)], False)
    build_mesh("mine.p3d", "a mine", [debris_model("mina1", 0.6, MINE_MASS)], True)
    build_mesh("gib.p3d", "a piece of debris", [debris_model("gib", 0.3, GIB_MASS)], True)
    for name, mark in (("bonus_box", None), ("bonus_remont", None), ("bonus_fast", "glow3"),
                       ("bonus_slow", "glow2"), ("bonus_plus", "glow4"), ("bonus_minus", "glow6"),
                       ("portal", "portal_a")):
        build_mesh(name + ".p3d", "a pick-up", [bonus_model(name, mark)], True)

    for model in ENEMY_MODELS:
        for index in (1, 2):
            with open(os.path.join(meshes, "%s_enemy%d.rdf" % (model, index)), "w", newline="\n") as out:
                out.write(enemy_rdf(model, index))

    for ring in RINGS:
        source = os.path.join(work, ring.level + ".txt")
        with open(source, "w", newline="\n") as out:
            out.write(level_source(ring))
        subprocess.run([qrlevel, "build", source, os.path.join(levels, ring.level + ".lvl")], check=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
