// Compressing one rendered frame as PNG: a 1280x720 frame of the showcase demo (rendered
// headless once, at the start) encoded by libpng at its default settings (encode_png, the
// writer render used before) and by PngEncoder at several libdeflate levels. Each reports its
// time per frame and the file's size; the pixels decode the same from every file.
#include "cli/build.h"
#include "cli/render.h"
#include "platform/png_encoder.h"
#include "platform/png_file.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include <unistd.h>

namespace {

using namespace lumivera;
namespace fs = std::filesystem;

// The frame, rendered once, top row first.
const PngPicture& frame()
{
    static const PngPicture picture = [] {
        const fs::path folder = fs::temp_directory_path() / ("lumivera_bench_png_" + std::to_string(getpid()));
        const std::string showcase = std::string(LUMIVERA_SOURCE_DIR) + "/examples/showcase/";
        const std::string document = (folder / "showcase.dmo").string();
        fs::create_directories(folder);
        std::ostringstream err;
        RenderOptions options;
        options.document = document;
        options.out = (folder / "frames").string();
        options.size = "1280x720";
        options.at = {"45000"};  // the logo and the feathers over the scales
        options.music = showcase + "t-101_obr09_democompo.mp3";
        options.png_level = 0;
        PngPicture read;
        std::string error;
        if (run_build({showcase + "showcase.json", document}, err) != 0 || run_render(options, err) != 0 ||
            !read_png_file((folder / "frames/frame_000000.png").string(), read, error)) {
            std::fprintf(stderr, "bench_png_encode: no frame: %s%s\n", err.str().c_str(), error.c_str());
            std::abort();
        }
        fs::remove_all(folder);
        return read;
    }();
    return picture;
}

void report(benchmark::State& state, size_t bytes)
{
    state.counters["KB"] = double(bytes) / 1e3;
    state.counters["raw_KB"] = double(frame().pixels.size()) / 1e3;
}

void BM_Libpng(benchmark::State& state)
{
    const PngPicture& f = frame();
    std::vector<uint8_t> png;
    std::string error;
    for (auto _ : state)
        if (!encode_png(f.width, f.height, 32, f.pixels, RowOrder::kTopFirst, png, error)) std::abort();
    report(state, png.size());
}

void BM_PngEncoder(benchmark::State& state)
{
    const PngPicture& f = frame();
    PngEncoder encoder(int(state.range(0)));
    std::vector<uint8_t> png;
    std::string error;
    for (auto _ : state)
        if (!encoder.encode(f.width, f.height, 32, f.pixels, RowOrder::kTopFirst, png, error)) std::abort();
    report(state, png.size());
}

BENCHMARK(BM_Libpng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngEncoder)
    ->ArgName("level")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Arg(6)
    ->Arg(9)
    ->Arg(12)
    ->Unit(benchmark::kMillisecond);

}  // namespace
