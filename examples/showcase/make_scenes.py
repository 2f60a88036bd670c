#!/usr/bin/env python3
"""Writes the showcase's 3D scenes into scenes/ as glTF 2.0, with nothing but the standard library.

  flight.gltf   a night city of glowing towers on a grid around a chrome knot (environment mapped,
                material "chrome [env]") inside a ring of light (second pass, "halo [pass2]"),
                and a camera that flies in from afar, circles the knot and rises over it in the
                twelve seconds of the "flight" part
  tv.gltf       a spinning screen box whose front (material "screen") shows a nested scene through
                the description's "material_pictures", and a camera that swings around it
  *.png         their textures, drawn from formulas

Every number comes from formulas, so running this script again gives the same files:
  python3 make_scenes.py
"""

import base64
import json
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "scenes")

FLIGHT_SECONDS = 12.0
TV_SECONDS = 8.0


# Pictures

def write_png(name, width, height, channels, pixel):
    """pixel(x, y) gives `channels` values 0..255, top row first."""
    colour_type = {3: 2, 4: 6}[channels]
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw.extend(max(0, min(255, int(round(v)))) for v in pixel(x, y))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


def hash01(x, y, seed):
    n = (x * 374761393 + y * 668265263 + seed * 2147483647) & 0xFFFFFFFF
    n = ((n ^ (n >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((n ^ (n >> 16)) & 0xFFFF) / 65535.0


def ground_texture(x, y):
    """One cell of the floor grid: dark blue with bright cyan edges (the texture repeats)."""
    edge = min(x, 31 - x, y, 31 - y)
    glow = max(0.0, 1.0 - edge / 2.5)
    return (8 + 40 * glow, 12 + 200 * glow, 40 + 215 * glow)


# The tower texture: four columns of shade, one per side of a tower (lit, dim, mid, dark), with
# rows of windows; the top of a tower uses the lit column's roof line.
TOWER_SHADES = [1.0, 0.45, 0.75, 0.3]


def tower_texture(x, y):
    side = x // 16
    shade = TOWER_SHADES[side]
    u, v = x % 16, y % 8
    window = 2 <= u <= 13 and u % 4 != 1 and 2 <= v <= 5
    lit = hash01(x // 4, y // 8, 7) > 0.45
    if window and lit:
        warm = hash01(x // 4, y // 8, 3)
        return (255 * shade, (170 + 70 * warm) * shade, (90 + 120 * (1 - warm)) * shade)
    return (30 * shade + 10, 24 * shade + 14, 60 * shade + 30)


def chrome_texture(x, y):
    """What a chrome surface reflects: a sky over a warm horizon and a dark floor, with lamps."""
    v = y / 63.0
    if v < 0.5:
        t = v / 0.5
        colour = (40 + 200 * t, 70 + 120 * t, 160 + 60 * t)
    else:
        t = (v - 0.5) / 0.5
        colour = (255 - 220 * t, 150 - 130 * t, 60 - 30 * t)
    dx, dy = (x - 20) / 6.0, (y - 18) / 6.0
    lamp = math.exp(-(dx * dx + dy * dy))
    dx, dy = (x - 46) / 4.0, (y - 40) / 4.0
    lamp += math.exp(-(dx * dx + dy * dy))
    return tuple(c + 255 * lamp for c in colour)


def halo_texture(x, y):
    """The ring of light: bands that fade towards its edges."""
    edge = 1.0 - abs(y - 7.5) / 8.0
    band = 0.6 + 0.4 * math.sin(x / 64.0 * 2 * math.pi * 4) ** 2
    return (255 * edge * band, 120 * edge * band + 60 * edge, 255 * edge)


def tv_frame_texture(x, y):
    """Brushed dark metal with a lit rim."""
    rim = min(x, 31 - x, y, 31 - y) < 2
    grain = 20 * hash01(x, y // 2, 11)
    if rim:
        return (230, 190, 90)
    return (50 + grain, 52 + grain, 64 + grain)


# Geometry

def normalise(v):
    n = math.sqrt(sum(c * c for c in v))
    return [c / n for c in v] if n > 0 else [0.0, 0.0, 0.0]


def cross(a, b):
    return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]


def sub(a, b):
    return [x - y for x, y in zip(a, b)]


class Mesh:
    """Triangles with positions, normals and texture coordinates."""

    def __init__(self):
        self.positions, self.normals, self.uvs, self.indices = [], [], [], []

    def quad(self, corners, normal, uvs):
        base = len(self.positions)
        self.positions += corners
        self.normals += [normal] * 4
        self.uvs += uvs
        # Counter-clockwise seen from the front, as glTF has it.
        self.indices += [base, base + 2, base + 1, base, base + 3, base + 2]

    def box(self, centre, half, u_of_side=None, v_scale=1.0):
        """An axis-aligned box; each side takes its own column of the texture when u_of_side is given."""
        cx, cy, cz = centre
        hx, hy, hz = half
        sides = [  # normal, right, up
            ([1, 0, 0], [0, 0, -1], [0, 1, 0]), ([-1, 0, 0], [0, 0, 1], [0, 1, 0]),
            ([0, 0, 1], [1, 0, 0], [0, 1, 0]), ([0, 0, -1], [-1, 0, 0], [0, 1, 0]),
            ([0, 1, 0], [1, 0, 0], [0, 0, -1]), ([0, -1, 0], [1, 0, 0], [0, 0, 1]),
        ]
        for i, (n, r, u) in enumerate(sides):
            extent = [hx, hy, hz]
            corners = []
            for sr, su in ((-1, 1), (1, 1), (1, -1), (-1, -1)):
                corners.append([c + extent[k] * (n[k] + sr * r[k] + su * u[k]) for k, c in enumerate((cx, cy, cz))])
            if u_of_side:
                u0, u1 = u_of_side(i)
                height = 2 * hy * v_scale if i < 4 else 0.05
                uv = [[u0, 0], [u1, 0], [u1, height], [u0, height]]
            else:
                uv = [[0, 0], [1, 0], [1, 1], [0, 1]]
            self.quad(corners, n, uv)

    def torus_knot(self, p, q, radius, tube, segments, sides):
        """A (p, q) torus knot: a tube along the knot's curve."""
        def curve(t):
            r = radius * (2 + math.cos(q * t)) / 3
            return [r * math.cos(p * t), radius * math.sin(q * t) / 3, r * math.sin(p * t)]
        base = len(self.positions)
        for i in range(segments + 1):
            t = 2 * math.pi * i / segments
            c, ahead = curve(t), curve(t + 0.01)
            tangent = normalise(sub(ahead, c))
            side = normalise(cross(tangent, [0, 1, 0]))
            up = cross(side, tangent)
            for j in range(sides + 1):
                a = 2 * math.pi * j / sides
                n = [math.cos(a) * side[k] + math.sin(a) * up[k] for k in range(3)]
                self.positions.append([c[k] + tube * n[k] for k in range(3)])
                self.normals.append(n)
                self.uvs.append([i / segments, j / sides])
        for i in range(segments):
            for j in range(sides):
                a = base + i * (sides + 1) + j
                b = a + sides + 1
                self.indices += [a, b, a + 1, a + 1, b, b + 1]

    def band(self, radius, height, segments, repeats):
        """An open cylinder band around the Y axis, seen from both sides."""
        base = len(self.positions)
        for i in range(segments + 1):
            a = 2 * math.pi * i / segments
            n = [math.cos(a), 0, math.sin(a)]
            for y, v in ((height / 2, 0.0), (-height / 2, 1.0)):
                self.positions.append([radius * n[0], y, radius * n[2]])
                self.normals.append(n)
                self.uvs.append([repeats * i / segments, v])
        for i in range(segments):
            a = base + 2 * i
            # Both windings: the band is seen from inside and outside.
            self.indices += [a, a + 1, a + 2, a + 2, a + 1, a + 3, a, a + 2, a + 1, a + 2, a + 3, a + 1]


class Gltf:
    """Collects buffer views, accessors, meshes and nodes of one glTF file with an embedded buffer."""

    def __init__(self):
        self.data = bytearray()
        self.views, self.accessors = [], []
        self.meshes, self.nodes, self.materials, self.textures, self.images = [], [], [], [], []
        self.channels, self.samplers = [], []

    def accessor(self, values, kind, component=5126, target=None):
        width = {"SCALAR": 1, "VEC2": 2, "VEC3": 3, "VEC4": 4}[kind]
        fmt = "<%d%s" % (width, "f" if component == 5126 else "I")
        blob = b"".join(struct.pack(fmt, *(v if isinstance(v, (list, tuple)) else [v])) for v in values)
        while len(self.data) % 4:
            self.data.append(0)
        view = {"buffer": 0, "byteOffset": len(self.data), "byteLength": len(blob)}
        if target:
            view["target"] = target
        self.views.append(view)
        self.data += blob
        accessor = {"bufferView": len(self.views) - 1, "componentType": component, "count": len(values), "type": kind}
        if kind == "VEC3" and component == 5126 and target == 34962:
            accessor["min"] = [min(v[k] for v in values) for k in range(3)]
            accessor["max"] = [max(v[k] for v in values) for k in range(3)]
        if kind == "SCALAR" and component == 5126:
            accessor["min"], accessor["max"] = [min(values)], [max(values)]
        self.accessors.append(accessor)
        return len(self.accessors) - 1

    def material(self, name, picture):
        self.images.append({"uri": picture})
        self.textures.append({"source": len(self.images) - 1, "sampler": 0})
        self.materials.append({"name": name, "pbrMetallicRoughness": {"baseColorTexture": {"index": len(self.textures) - 1}}})
        return len(self.materials) - 1

    def mesh(self, name, parts):
        """parts: (Mesh, material) pairs."""
        primitives = []
        for mesh, material in parts:
            primitives.append({"attributes": {"POSITION": self.accessor(mesh.positions, "VEC3", target=34962),
                                              "NORMAL": self.accessor(mesh.normals, "VEC3", target=34962),
                                              "TEXCOORD_0": self.accessor(mesh.uvs, "VEC2", target=34962)},
                               "indices": self.accessor(mesh.indices, "SCALAR", 5125, 34963),
                               "material": material})
        self.meshes.append({"name": name, "primitives": primitives})
        return len(self.meshes) - 1

    def node(self, node):
        self.nodes.append(node)
        return len(self.nodes) - 1

    def animate(self, node, path, times, values):
        kind = "VEC4" if path == "rotation" else "VEC3"
        self.samplers.append({"input": self.accessor(times, "SCALAR"), "output": self.accessor(values, kind),
                              "interpolation": "LINEAR"})
        self.channels.append({"sampler": len(self.samplers) - 1, "target": {"node": node, "path": path}})

    def write(self, name, roots, camera):
        doc = {
            "asset": {"version": "2.0", "generator": "make_scenes.py"},
            "scene": 0,
            "scenes": [{"nodes": roots}],
            "nodes": self.nodes,
            "cameras": [camera],
            "meshes": self.meshes,
            "materials": self.materials,
            "textures": self.textures,
            "samplers": [{"magFilter": 9728, "minFilter": 9728}],
            "images": self.images,
            "animations": [{"name": "flight", "channels": self.channels, "samplers": self.samplers}],
            "accessors": self.accessors,
            "bufferViews": self.views,
            "buffers": [{"byteLength": len(self.data),
                         "uri": "data:application/octet-stream;base64," + base64.b64encode(bytes(self.data)).decode()}],
        }
        with open(os.path.join(OUT, name), "w") as f:
            json.dump(doc, f, separators=(",", ":"))
            f.write("\n")


def look_rotation(eye, target):
    """The glTF rotation (x, y, z, w) of a camera at `eye` looking at `target` with Y up."""
    f = normalise(sub(target, eye))
    r = normalise(cross(f, [0, 1, 0]))
    u = cross(r, f)
    # Columns: right, up, back (the camera looks down its -Z).
    m = [[r[0], u[0], -f[0]], [r[1], u[1], -f[1]], [r[2], u[2], -f[2]]]
    trace = m[0][0] + m[1][1] + m[2][2]
    if trace > 0:
        s = 0.5 / math.sqrt(trace + 1.0)
        q = [(m[2][1] - m[1][2]) * s, (m[0][2] - m[2][0]) * s, (m[1][0] - m[0][1]) * s, 0.25 / s]
    elif m[0][0] > m[1][1] and m[0][0] > m[2][2]:
        s = 2.0 * math.sqrt(1.0 + m[0][0] - m[1][1] - m[2][2])
        q = [0.25 * s, (m[0][1] + m[1][0]) / s, (m[0][2] + m[2][0]) / s, (m[2][1] - m[1][2]) / s]
    elif m[1][1] > m[2][2]:
        s = 2.0 * math.sqrt(1.0 + m[1][1] - m[0][0] - m[2][2])
        q = [(m[0][1] + m[1][0]) / s, 0.25 * s, (m[1][2] + m[2][1]) / s, (m[0][2] - m[2][0]) / s]
    else:
        s = 2.0 * math.sqrt(1.0 + m[2][2] - m[0][0] - m[1][1])
        q = [(m[0][2] + m[2][0]) / s, (m[1][2] + m[2][1]) / s, 0.25 * s, (m[1][0] - m[0][1]) / s]
    return normalise(q)


def continuous(quaternions):
    """Flips quaternions so that neighbours lie in the same hemisphere (the short way round)."""
    out = [quaternions[0]]
    for q in quaternions[1:]:
        if sum(a * b for a, b in zip(out[-1], q)) < 0:
            q = [-c for c in q]
        out.append(q)
    return out


def y_rotation(angle):
    return [0.0, math.sin(angle / 2), 0.0, math.cos(angle / 2)]


def multiply(a, b):
    """The quaternion a b (x, y, z, w): b's turn first, then a's."""
    ax, ay, az, aw = a
    bx, by, bz, bw = b
    return [aw * bx + bw * ax + ay * bz - az * by, aw * by + bw * ay + az * bx - ax * bz,
            aw * bz + bw * az + ax * by - ay * bx, aw * bw - ax * bx - ay * by - az * bz]


def smoothstep(t):
    t = max(0.0, min(1.0, t))
    return t * t * (3 - 2 * t)


def flight():
    g = Gltf()
    floor = Mesh()
    floor.quad([[-60, 0, -60], [60, 0, -60], [60, 0, 60], [-60, 0, 60]], [0, 1, 0],
               [[0, 0], [30, 0], [30, 30], [0, 30]])
    towers = Mesh()
    for ring, (radius, count, tallest) in enumerate(((9, 10, 5.0), (16, 16, 9.0), (25, 22, 14.0))):
        for i in range(count):
            a = 2 * math.pi * (i + 0.5 * ring) / count
            h = tallest * (0.35 + 0.65 * hash01(ring, i, 5))
            w = 0.8 + 0.8 * hash01(i, ring, 9)
            towers.box([radius * math.cos(a), h, radius * math.sin(a)], [w, h, w],
                       u_of_side=lambda side: ((side % 4) * 0.25 + 0.01, (side % 4) * 0.25 + 0.24) if side < 4
                       else (0.01, 0.24), v_scale=0.25)
    knot = Mesh()
    knot.torus_knot(2, 3, 3.0, 0.55, 160, 12)
    halo = Mesh()
    halo.band(5.2, 0.5, 64, 4)

    ground_material = g.material("ground", "flight_ground.png")
    tower_material = g.material("towers", "flight_tower.png")
    chrome_material = g.material("chrome [env]", "flight_chrome.png")
    halo_material = g.material("halo [pass2]", "flight_halo.png")

    city = g.node({"name": "city", "mesh": g.mesh("city", [(floor, ground_material), (towers, tower_material)])})
    knot_node = g.node({"name": "knot", "mesh": g.mesh("knot", [(knot, chrome_material)]), "translation": [0, 4.5, 0]})
    halo_node = g.node({"name": "halo", "mesh": g.mesh("halo", [(halo, halo_material)]), "translation": [0, 4.5, 0]})
    camera = g.node({"name": "camera", "camera": 0})

    # The knot turns a full circle and the halo tilts and spins the other way.
    times = [FLIGHT_SECONDS * i / 48 for i in range(49)]
    g.animate(knot_node, "rotation", times, continuous([y_rotation(2 * math.pi * t / FLIGHT_SECONDS) for t in times]))
    halo_turns = []
    for t in times:
        spin, tilt = -4 * math.pi * t / FLIGHT_SECONDS, 0.35 * math.sin(2 * math.pi * t / 6)
        halo_turns.append(multiply(y_rotation(spin), [math.sin(tilt / 2), 0.0, 0.0, math.cos(tilt / 2)]))
    g.animate(halo_node, "rotation", times, continuous(halo_turns))
    halo_heights = [[0, 4.5 + 0.6 * math.sin(2 * math.pi * t / 3), 0] for t in times]
    g.animate(halo_node, "translation", times, halo_heights)

    # The camera: from far and low over the city, in to circle the knot, then up above it.
    eyes, looks = [], []
    camera_times = [FLIGHT_SECONDS * i / 96 for i in range(97)]
    for t in camera_times:
        s = t / FLIGHT_SECONDS
        angle = -0.6 + 2.6 * math.pi * s
        distance = 34 - 22 * smoothstep(s / 0.45) + 4 * smoothstep((s - 0.75) / 0.25)
        height = 2.2 + 1.8 * math.sin(math.pi * s) + 12 * smoothstep((s - 0.7) / 0.3)
        eye = [distance * math.cos(angle), height, distance * math.sin(angle)]
        eyes.append(eye)
        looks.append(look_rotation(eye, [0, 4.0, 0]))
    g.animate(camera, "translation", camera_times, eyes)
    g.animate(camera, "rotation", camera_times, continuous(looks))
    g.write("flight.gltf", [city, knot_node, halo_node, camera],
            {"type": "perspective", "perspective": {"yfov": 0.9, "aspectRatio": 400 / 240, "znear": 0.1, "zfar": 200}})


def tv():
    g = Gltf()
    case, screen = Mesh(), Mesh()
    case.box([0, 0, -0.25], [2.2, 1.45, 0.25])
    # The screen lies just in front of the case; its picture is upright (v = 0 at the top).
    screen.quad([[-2.0, 1.25, 0.01], [2.0, 1.25, 0.01], [2.0, -1.25, 0.01], [-2.0, -1.25, 0.01]], [0, 0, 1],
                [[0, 0], [1, 0], [1, 1], [0, 1]])
    frame_material = g.material("case", "tv_case.png")
    # Its own texture is a stand-in: the description shows the nested scene there instead.
    screen_material = g.material("screen", "tv_case.png")
    box = g.node({"name": "tv", "mesh": g.mesh("tv", [(case, frame_material), (screen, screen_material)])})
    camera = g.node({"name": "camera", "camera": 0})
    times = [TV_SECONDS * i / 32 for i in range(33)]
    turns = [y_rotation(0.55 * math.sin(2 * math.pi * t / TV_SECONDS)) for t in times]
    g.animate(box, "rotation", times, continuous(turns))
    eyes = [[1.2 * math.sin(2 * math.pi * t / TV_SECONDS * 2), 0.6 * math.cos(2 * math.pi * t / 4), 7.5 - 1.0 * math.sin(math.pi * t / TV_SECONDS)]
            for t in times]
    g.animate(camera, "translation", times, eyes)
    g.animate(camera, "rotation", times, continuous([look_rotation(e, [0, 0, 0]) for e in eyes]))
    g.write("tv.gltf", [box, camera],
            {"type": "perspective", "perspective": {"yfov": 0.7, "aspectRatio": 400 / 240, "znear": 0.1, "zfar": 100}})


def main():
    os.makedirs(OUT, exist_ok=True)
    write_png("flight_ground.png", 32, 32, 3, ground_texture)
    write_png("flight_tower.png", 64, 32, 3, tower_texture)
    write_png("flight_chrome.png", 64, 64, 3, chrome_texture)
    write_png("flight_halo.png", 64, 16, 3, halo_texture)
    write_png("tv_case.png", 32, 32, 3, tv_frame_texture)
    flight()
    tv()


if __name__ == "__main__":
    main()
