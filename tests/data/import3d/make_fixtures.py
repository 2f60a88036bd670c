#!/usr/bin/env python3
"""Writes the 3D import test fixtures into the folder given as the only argument.

A cube of side 2 whose six faces show one 4 x 4 texture (cyan, the middle two texels of the top
row yellow, the middle four magenta), so a picture of a face tells both where its centre is and
which way is up:

- cube.gltf (buffer as a data URI, texture cube_texture.png beside it) and cube.glb (everything
  embedded): the cube at the origin, moving to (0, 0, -2) over two seconds, a camera at (5, 0, 0)
  turned a quarter about Y so that it looks at the cube's +X face, and a point light.
- cube.obj with cube.mtl: the same cube in Z-up coordinates at twice the size, centred at
  (0, 10, 0), without normals; built with scale 0.5 and up "z" it sits at (0, 0, -5), in front of
  the identity view.
- plain.obj with plain.mtl, and chrome.obj with chrome.mtl: the cube (Y up) centred at (10, 4, -7),
  away from the identity view, with normals and no texture coordinates and no camera; plain's
  material is orange (Kd 1 0.5 0) without a texture, chrome's shows cube_texture.png.
- tinted.gltf: cube.gltf without camera and texture, its material's baseColorFactor sky blue.
"""
import base64
import json
import math
import os
import struct
import sys
import zlib

CYAN, YELLOW, MAGENTA = (0, 255, 255), (255, 255, 0), (255, 0, 255)
TEXTURE = [  # top row first
    [CYAN, YELLOW, YELLOW, CYAN],
    [CYAN, MAGENTA, MAGENTA, CYAN],
    [CYAN, MAGENTA, MAGENTA, CYAN],
    [CYAN, CYAN, CYAN, CYAN],
]


def png(rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\0" + bytes(c for pixel in row for c in pixel) for row in rows)
    header = struct.pack(">IIBBBBB", len(rows[0]), len(rows), 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")


def cube_faces():
    """(normal, right, up) of each face as seen from outside."""
    faces = []
    for axis in range(3):
        for sign in (1, -1):
            n = [0, 0, 0]
            n[axis] = sign
            up = [0, 1, 0] if axis != 1 else [0, 0, -sign]
            right = [up[1] * n[2] - up[2] * n[1], up[2] * n[0] - up[0] * n[2], up[0] * n[1] - up[1] * n[0]]
            faces.append((n, right, up))
    return faces


def cube_vertices(centre, half):
    """Per face four corners: (position, normal, uv with v = 0 at the top) and two triangles."""
    positions, normals, uvs, indices = [], [], [], []
    for n, r, u in cube_faces():
        base = len(positions)
        for sr, su, uv in ((-1, 1, (0, 0)), (1, 1, (1, 0)), (1, -1, (1, 1)), (-1, -1, (0, 1))):
            positions.append([centre[i] + half * (n[i] + sr * r[i] + su * u[i]) for i in range(3)])
            normals.append(list(n))
            uvs.append(uv)
        indices += [base + 3, base + 2, base + 1, base + 3, base + 1, base]
    return positions, normals, uvs, indices


def gltf_document(image_uri=None):
    positions, normals, uvs, indices = cube_vertices((0, 0, 0), 1.0)
    times = [0.0, 2.0]
    moves = [[0, 0, 0], [0, 0, -2]]
    blobs = [
        (b"".join(struct.pack("<3f", *p) for p in positions), 34962),
        (b"".join(struct.pack("<3f", *n) for n in normals), 34962),
        (b"".join(struct.pack("<2f", *uv) for uv in uvs), 34962),
        (struct.pack("<%dH" % len(indices), *indices), 34963),
        (struct.pack("<2f", *times), None),
        (b"".join(struct.pack("<3f", *m) for m in moves), None),
    ]
    if image_uri is None:
        blobs.append((png(TEXTURE), None))
    data, views = b"", []
    for blob, target in blobs:
        data += b"\0" * (-len(data) % 4)
        view = {"buffer": 0, "byteOffset": len(data), "byteLength": len(blob)}
        if target:
            view["target"] = target
        views.append(view)
        data += blob
    data += b"\0" * (-len(data) % 4)
    accessors = [
        {"bufferView": 0, "componentType": 5126, "count": 24, "type": "VEC3", "min": [-1, -1, -1], "max": [1, 1, 1]},
        {"bufferView": 1, "componentType": 5126, "count": 24, "type": "VEC3"},
        {"bufferView": 2, "componentType": 5126, "count": 24, "type": "VEC2"},
        {"bufferView": 3, "componentType": 5123, "count": len(indices), "type": "SCALAR"},
        {"bufferView": 4, "componentType": 5126, "count": 2, "type": "SCALAR", "min": [0.0], "max": [2.0]},
        {"bufferView": 5, "componentType": 5126, "count": 2, "type": "VEC3"},
    ]
    quarter = math.sqrt(0.5)
    doc = {
        "asset": {"version": "2.0", "generator": "make_fixtures.py"},
        "extensionsUsed": ["KHR_lights_punctual"],
        "extensions": {"KHR_lights_punctual": {"lights": [{"type": "point", "color": [1, 1, 1], "intensity": 1}]}},
        "scene": 0,
        "scenes": [{"nodes": [0, 1, 2]}],
        "nodes": [
            {"name": "cube", "mesh": 0},
            {"name": "camera", "camera": 0, "translation": [5, 0, 0], "rotation": [0, quarter, 0, quarter]},
            {"name": "lamp", "translation": [0, 4, 0], "extensions": {"KHR_lights_punctual": {"light": 0}}},
        ],
        "cameras": [{"type": "perspective",
                     "perspective": {"yfov": 0.8, "aspectRatio": 1.5, "znear": 0.1, "zfar": 100}}],
        "meshes": [{"name": "cube", "primitives": [
            {"attributes": {"POSITION": 0, "NORMAL": 1, "TEXCOORD_0": 2}, "indices": 3, "material": 0}]}],
        "materials": [{"name": "checker", "pbrMetallicRoughness": {"baseColorTexture": {"index": 0}}}],
        "textures": [{"source": 0, "sampler": 0}],
        "samplers": [{"magFilter": 9728, "minFilter": 9728}],
        "images": [{"uri": image_uri} if image_uri else {"bufferView": 6, "mimeType": "image/png"}],
        "animations": [{"name": "move", "channels": [{"sampler": 0, "target": {"node": 0, "path": "translation"}}],
                        "samplers": [{"input": 4, "output": 5, "interpolation": "LINEAR"}]}],
        "accessors": accessors,
        "bufferViews": views,
        "buffers": [{"byteLength": len(data)}],
    }
    return doc, data


def write_gltf(folder):
    doc, data = gltf_document("cube_texture.png")
    doc["buffers"][0]["uri"] = "data:application/octet-stream;base64," + base64.b64encode(data).decode()
    with open(os.path.join(folder, "cube.gltf"), "w") as f:
        json.dump(doc, f, indent=1)
    with open(os.path.join(folder, "cube_texture.png"), "wb") as f:
        f.write(png(TEXTURE))


def write_gltf_with_buffer_file(folder):
    # models/external.gltf reads its vertices from models/external.bin beside it.
    models = os.path.join(folder, "models")
    os.makedirs(models, exist_ok=True)
    doc, data = gltf_document()
    doc["buffers"][0]["uri"] = "external.bin"
    with open(os.path.join(models, "external.gltf"), "w") as f:
        json.dump(doc, f, indent=1)
    with open(os.path.join(models, "external.bin"), "wb") as f:
        f.write(data)


def write_glb(folder):
    doc, data = gltf_document()
    text = json.dumps(doc).encode()
    text += b" " * (-len(text) % 4)
    body = struct.pack("<I4s", len(text), b"JSON") + text + struct.pack("<I4s", len(data), b"BIN\0") + data
    with open(os.path.join(folder, "cube.glb"), "wb") as f:
        f.write(struct.pack("<4sII", b"glTF", 2, 12 + len(body)) + body)


def write_obj(folder):
    # Engine space (Y up): centre (0, 0, -5), half side 1. The file holds it Z-up at twice the size.
    positions, _, uvs, indices = cube_vertices((0, 0, -5), 1.0)
    lines = ["mtllib cube.mtl", "o cube"]
    lines += ["v %g %g %g" % (2 * x, -2 * z, 2 * y) for x, y, z in positions]
    lines += ["vt %g %g" % (u, 1 - v) for u, v in uvs]
    lines.append("usemtl checker")
    for i in range(0, len(indices), 3):
        lines.append("f " + " ".join("%d/%d" % (k + 1, k + 1) for k in indices[i:i + 3]))
    with open(os.path.join(folder, "cube.obj"), "w") as f:
        f.write("\n".join(lines) + "\n")
    with open(os.path.join(folder, "cube.mtl"), "w") as f:
        f.write("newmtl checker\nKd 1 1 1\nmap_Kd cube_texture.png\n")


def write_untextured_obj(folder, name, material):
    positions, normals, _, indices = cube_vertices((10, 4, -7), 1.0)
    lines = ["mtllib %s.mtl" % name, "o cube"]
    lines += ["v %g %g %g" % tuple(p) for p in positions]
    lines += ["vn %g %g %g" % tuple(n) for n in normals]
    lines.append("usemtl " + name)
    for i in range(0, len(indices), 3):
        lines.append("f " + " ".join("%d//%d" % (k + 1, k + 1) for k in indices[i:i + 3]))
    with open(os.path.join(folder, name + ".obj"), "w") as f:
        f.write("\n".join(lines) + "\n")
    with open(os.path.join(folder, name + ".mtl"), "w") as f:
        f.write("newmtl %s\n%s\n" % (name, material))


def write_tinted_gltf(folder):
    doc, data = gltf_document("unused.png")
    doc["nodes"] = [node for node in doc["nodes"] if "camera" not in node]
    doc["scenes"][0]["nodes"] = list(range(len(doc["nodes"])))
    for key in ("cameras", "textures", "samplers", "images"):
        del doc[key]
    doc["materials"][0]["pbrMetallicRoughness"] = {"baseColorFactor": [0.0, 0.5, 1.0, 1.0]}
    doc["buffers"][0]["uri"] = "data:application/octet-stream;base64," + base64.b64encode(data).decode()
    with open(os.path.join(folder, "tinted.gltf"), "w") as f:
        json.dump(doc, f, indent=1)


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    write_gltf(folder)
    write_glb(folder)
    write_obj(folder)
    write_untextured_obj(folder, "plain", "Kd 1 0.5 0")
    write_untextured_obj(folder, "chrome", "Kd 1 1 1\nmap_Kd cube_texture.png")
    write_tinted_gltf(folder)
    write_gltf_with_buffer_file(folder)


if __name__ == "__main__":
    main()
