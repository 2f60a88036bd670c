"""Cuts the seed documents into the inputs of the fuzz targets that read one part of a document.

    split-seeds.py DOCS_DIR SCENE_FILE OUT_DIR

Walks each document's chunks: file entries (0x1000) hold a class id, a name and the importable's
chunk level, where a 3D scene keeps its body in chunk 0x2000 (version = format), a spline its name
and knots, and a picture importer its records in chunk 0x3000 after a count.
"""
import math
import os
import random
import struct
import sys

MAGIC = b'TAVRO|LUMIVERA'
FILE_ENTRY, FOLDER_FLAG, NEW_ENTRY_VERSION = 0x1000, 1, 0x10001
SCENE3D = (0x29391CBF, 0x0F4C4AD3)
SPLINE = (0xE23CACCA, 0xB77E4E4B)
PICTURES = (0xD73ABC0C, 0x9DF34452)
FRAME_TIMES = (0, 700)


def chunks(data, start, end):
    """(id, version, data start, data end) of each chunk in data[start:end]."""
    while start + 12 <= end:
        cid, version, size = struct.unpack_from('<III', data, start)
        if size < 12 or start + size > end:
            return
        yield cid, version, start + 12, start + size
        start += size


def file_entries(doc):
    """(class id, importable level bytes) of each importable entry."""
    for cid, version, start, end in chunks(doc, len(MAGIC), len(doc)):
        if cid != FILE_ENTRY:
            continue
        pos = start
        if version == NEW_ENTRY_VERSION:
            flags, _parent = struct.unpack_from('<Ii', doc, pos)
            pos += 8
            if flags & FOLDER_FLAG:
                continue
        class_id = struct.unpack_from('<II', doc, pos)
        pos += 8
        (name_length,) = struct.unpack_from('<H', doc, pos)
        pos += 2 + name_length
        yield class_id, doc[pos:end]


def picture_records(level):
    for cid, version, start, end in chunks(level, 0, len(level)):
        if cid != 0x3000 or version != 1:
            continue
        (count,) = struct.unpack_from('<i', level, start)
        pos = start + 4
        for _ in range(max(count, 0)):
            if pos + 13 > end:
                break
            size = struct.unpack_from('<I', level, pos + 9)[0]
            yield level[pos:pos + 13 + size]
            pos += 13 + size


def spectrum_seeds():
    rng = random.Random(1)
    def head(bands, rate, tag):
        return struct.pack('<IIB', bands, rate, tag)
    def floats(values):
        return struct.pack('<%df' % len(values), *values)
    tone = [math.sin(2 * math.pi * 40 * i / 8000) for i in range(2000)]
    noise = [rng.uniform(-1, 1) for _ in range(1000)]
    return {
        'tone-8-bands': head(8, 8000, 1) + floats(tone),
        'noise-1-band': head(1, 44100, 7) + floats(noise),
        'silence-no-tag': head(4, 22050, 0) + floats([0.0] * 200),
        'extremes': head(3, 1, 9) + floats([1e30, -1e30, float('inf'), float('nan'), 0.0, -0.0]),
    }


def main():
    docs_dir, scene_file, out = sys.argv[1:4]
    folders = {name: os.path.join(out, name) for name in ('frame', 'scene3d', 'spline', 'picture', 'spectrum')}
    for folder in folders.values():
        os.makedirs(folder, exist_ok=True)

    def write(kind, name, data):
        with open(os.path.join(folders[kind], name), 'wb') as f:
            f.write(data)

    with open(scene_file, 'rb') as f:
        scene = f.read()
    # The scene file holds the importer's level inside one chunk of its own.
    for _cid, _version, start, end in chunks(scene, len(MAGIC), len(scene)):
        for cid, version, body_start, body_end in chunks(scene, start, end):
            if cid == 0x2000:
                write('scene3d', 'scene-file', bytes([version - 2]) + scene[body_start:body_end])

    for doc_name in sorted(os.listdir(docs_dir)):
        with open(os.path.join(docs_dir, doc_name), 'rb') as f:
            doc = f.read()
        stem = os.path.splitext(doc_name)[0]
        for time in FRAME_TIMES:
            write('frame', '%s-at-%d' % (stem, time), struct.pack('<i', time) + doc)
        for n, (class_id, level) in enumerate(file_entries(doc)):
            if class_id == SCENE3D:
                for cid, version, start, end in chunks(level, 0, len(level)):
                    if cid == 0x2000 and 2 <= version <= 6:
                        write('scene3d', '%s-%d' % (stem, n), bytes([version - 2]) + level[start:end])
            elif class_id == SPLINE:
                write('spline', '%s-%d' % (stem, n), struct.pack('<iB', 24, 5) + level)
            elif class_id == PICTURES:
                for m, record in enumerate(picture_records(level)):
                    write('picture', '%s-%d-%d' % (stem, n, m), record)

    for name, data in spectrum_seeds().items():
        write('spectrum', name, data)


if __name__ == '__main__':
    main()
