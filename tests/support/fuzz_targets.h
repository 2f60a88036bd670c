#pragma once

// What each fuzz target does with one input, shared by the libFuzzer targets in fuzz/ and by the
// test that replays the inputs kept in tests/data/fuzz/. Each answers 0, and aborts with a line
// on stderr when an input breaks what must hold (a saved item reads back differently, an index
// points past its data, GL is left off the device's record).

#include <cstddef>
#include <cstdint>

namespace lumivera::fuzz {

// A whole document: loaded, every parameter evaluated as `inspect --json --at` does, saved, and
// the saved document must load back the same. Nothing is initialised: no GL.
int run_document_input(const uint8_t* data, size_t size);
// One stored 3D scene body: the first byte picks the format version (2 to 6), the rest is the
// body. A scene that loads is written in the newest format and must load back alike.
int run_scene3d_input(const uint8_t* data, size_t size);
// One spline importable: the ribbon's head position (4 bytes), its stripe count and texturing
// (1 byte), then the importable's chunk level. A spline that loads is laid out as the spline
// effect lays its ribbon, saved, and must load back the same.
int run_spline_input(const uint8_t* data, size_t size);
// One stored picture record. A record that reads is resampled to its texture size as the upload
// does, saved, and must read back with the same pixels.
int run_picture_input(const uint8_t* data, size_t size);
// The spectrum's analysis: the band count (4 bytes), the sample rate (4 bytes), the tag (1 byte),
// then the samples as floats; then the band values at a few demo times.
int run_spectrum_input(const uint8_t* data, size_t size);
// A document loaded and drawn headless at one time: the frame's demo time (4 bytes, ticks), then
// the document. Uses Mesa's surfaceless EGL platform; the frame is small to keep it cheap.
int run_frame_input(const uint8_t* data, size_t size);
// A description built as `lumivera build` builds it: the first byte names the one model file
// beside it (model.gltf, model.glb, model.obj or model.mtl), then the description's text up to
// the first NUL, then the model file's bytes. A description that builds must give a document
// that loads.
int run_build_input(const uint8_t* data, size_t size);

}  // namespace lumivera::fuzz
