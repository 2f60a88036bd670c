#!/bin/sh
# Writes the seed corpus of every fuzz target, one folder per target under OUT_DIR:
#   document/  the descriptions in fuzz/seeds/ built with lumivera-fuzz-seed (the builder with the
#              fuzz classes), the showcase's description built with `lumivera build`, and the
#              document of referring scenes, pictures and textures (lumivera-fuzz-seed --cycle);
#   frame/     those documents, each after a frame time;
#   scene3d/   each 3D scene body of those documents, after its format version;
#   spline/    each spline importable's chunk level, after a ribbon head and style;
#   picture/   each stored picture record;
#   spectrum/  band counts, rates and tags with a few samples of tones and noise.
#   fuzz/make-seeds.sh BUILD_DIR OUT_DIR
set -eu
build=${1:?usage: make-seeds.sh BUILD_DIR OUT_DIR}
out=${2:?usage: make-seeds.sh BUILD_DIR OUT_DIR}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Tiny pictures of each kind the image holds (8-bit alpha, RGB, RGBA), so that seeds stay small.
python3 - "$work" <<'PY'
import struct, sys, zlib
def png(path, w, h, colour_type, channels):
    rows = b''.join(b'\0' + bytes((x * 37 + y * 11 + c * 5) & 255 for x in range(w) for c in range(channels))
                    for y in range(h))
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, colour_type, 0, 0, 0))
                + chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))
png(sys.argv[1] + '/grey.png', 8, 4, 0, 1)
png(sys.argv[1] + '/rgb.png', 5, 3, 2, 3)
png(sys.argv[1] + '/rgba.png', 4, 4, 6, 4)

# A 3D scene file as `inspect --extract` writes it: a textured, environment-mapped square with a
# second-pass batch under an animated node, a light, and a camera that targets the square.
def chunk(cid, version, data):
    return struct.pack('<III', cid, version, 12 + len(data)) + data
def node(obj, kind, children=b'', count=0, keys=b''):
    head = struct.pack('<i', obj) + (struct.pack('<i', kind) if obj >= 0 else b'')
    statics = struct.pack('<20f', 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1)
    return head + struct.pack('<i', count) + children + (keys or struct.pack('<3i', 0, 0, 0)) + statics
square = [(-1, -1), (1, -1), (1, 1), (-1, -1), (1, 1), (-1, 1)]
textured = b''.join(struct.pack('<8f', (x + 1) / 2, (y + 1) / 2, 0, 0, 1, x, y, 0) for x, y in square)
plain = b''.join(struct.pack('<6f', 0, 0, 1, x, y, 0) for x, y in square)
mesh = struct.pack('<ii', 1, 2) + struct.pack('<iBBiii', 0, 0, 1, 4, 6, 32) + textured \
    + struct.pack('<iBBiii', -1, 1, 0, 0, 6, 24) + plain
keys = struct.pack('<i', 2) + struct.pack('<i3f', 0, 0, 0, 0) + struct.pack('<i3f', 160, 0, 1, 0) \
    + struct.pack('<i', 1) + struct.pack('<i4f', 0, 0, 0, 0, 1) + struct.pack('<i', 0)
root = node(-1, 0, node(0, 1, keys=keys) + node(1, 2) + node(2, 4), 3)
body = root + struct.pack('<4i', 160, 30, 0, 10) + struct.pack('<iI', 1, 0) \
    + struct.pack('<i', 3) + mesh + struct.pack('<i', 2) + struct.pack('<i3Ii', 4, 0, 0, 0, 1)
with open(sys.argv[1] + '/scene.l3d', 'wb') as f:
    f.write(b'TAVRO|LUMIVERA' + chunk(0x10, 1, chunk(0x2000, 6, body)))
PY

docs="$out/document"
mkdir -p "$docs"
for desc in "$here"/seeds/*.json; do
    name=$(basename "$desc" .json)
    cp "$desc" "$work/$name.json"
    "$build/fuzz/lumivera-fuzz-seed" "$work/$name.json" -o "$docs/$name.dmo"
done
"$build/fuzz/lumivera-fuzz-seed" --cycle -o "$docs/cycle.dmo"
for desc in "$here"/../examples/showcase/*.json; do
    [ -e "$desc" ] || continue
    name=showcase-$(basename "$desc" .json)
    # A seed over the fuzzer's length limit would only be cut; keep what fits.
    if "$build/lumivera" build "$desc" -o "$work/$name.dmo" && [ "$(wc -c < "$work/$name.dmo")" -le 65536 ]; then
        cp "$work/$name.dmo" "$docs/$name.dmo"
    fi
done

python3 "$here/split-seeds.py" "$docs" "$work/scene.l3d" "$out"
find "$out" -type f | sort | xargs ls -l
