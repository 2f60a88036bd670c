// Rendering frames to files: 100 frames of 1280x720, each four blended 512x512 photographic
// pictures, rendered by `lumivera render --out` (run_render: the document loaded, the frames drawn,
// read back, compressed and written as PNG files) against a minimal sequential program in the
// same binary: the same headless EGL set-up, the same four textured quads blended, glReadPixels
// and libpng's png_image_write_to_file at its default settings, one frame after another.
// BM_RenderPng's "ratio" is render's time over the minimal program's. BM_RenderDraw compares the
// same without files: the player's frame loop with a sink that only reads each frame back, against
// the minimal program's draw and glReadPixels.
#include "photograph.h"

#include "app/entry_point.h"
#include "app/frame_sink.h"
#include "app/schedule_clock.h"
#include "cli/build.h"
#include "cli/render.h"
#include "core/device_driver.h"
#include "platform/png_file.h"
#include "support/headless_gl.h"

#include <GLES/gl.h>
#include <GLES/gl.h>
#include <benchmark/benchmark.h>
#include <png.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace lumivera;
namespace fs = std::filesystem;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kSide = 512;
constexpr int kFrames = 100;
constexpr float kOpacity = 0.75f;
// Picture centres in the 1280x720 layout: overlapping, so that every blend shows.
constexpr std::array<std::array<float, 2>, 4> kCentres{{{330, 260}, {620, 390}, {900, 300}, {1010, 460}}};

// The pictures, their document and the folders the frames go to, made once.
struct Fixture {
    fs::path folder = fs::temp_directory_path() / ("lumivera_bench_frame_" + std::to_string(getpid()));
    std::string document = (folder / "frames.dmo").string();
    std::vector<std::vector<uint8_t>> pictures;

    Fixture()
    {
        fs::create_directories(folder / "render");
        fs::create_directories(folder / "minimal");
        std::ostringstream layers;
        std::ostringstream files;
        for (int i = 0; i < int(kCentres.size()); ++i) {
            pictures.push_back(bench::photograph(kSide, i, 2));
            const std::string name = "picture" + std::to_string(i) + ".png";
            std::string error;
            if (!write_png_file((folder / name).string(), kSide, kSide, 24, pictures.back(), RowOrder::kTopFirst,
                                error))
                std::abort();
            files << (i ? "," : "") << R"({"class_name": "PNG Image", "name": ")" << name
                  << R"(", "pictures": [{"path": ")" << name << R"("}]})";
            layers << (i ? "," : "") << R"({"name": "L)" << i
                   << R"(", "segments": {"offset": 0, "keys": [{"time": 0}, {"time": 2048}]}, "effects": [)"
                   << R"({"class_name": "Image", "name": "p)" << i
                   << R"(", "segments": {"offset": 0, "keys": [{"time": 0}, {"time": 2048}]}, "groups": [)"
                   << R"({"name": "Transform", "parameters": [{"name": "Position", "value": [)" << kCentres[i][0]
                   << ", " << kCentres[i][1] << R"(]}]},)"
                   << R"({"name": "Attributes", "parameters": [{"name": "Image", "file": )" << i
                   << R"(}, {"name": "Opacity", "value": )" << kOpacity << "}]}]}]}";
        }
        const fs::path description = folder / "frames.json";
        std::ofstream(description)
            << R"({"files": [)" << files.str()
            << R"(], "devices": [{"name": "Gl Device Driver"}], "composition": {"name": "frames", )"
            << R"("width": 1280, "height": 720, "length": 2048, "background_colour": [0.1, 0.2, 0.3, 1.0], )"
            << R"("layers": [)" << layers.str() << "]}}";
        std::ostringstream err;
        if (run_build({description.string(), document}, err) != 0) {
            std::fprintf(stderr, "bench_frame: cannot build the document: %s\n", err.str().c_str());
            std::abort();
        }
    }
    ~Fixture()
    {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

const Fixture& fixture()
{
    static const Fixture made;
    return made;
}

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The frames of the document (1 s at 100 frames a second) rendered by the command.
double render_png_seconds(const Fixture& f)
{
    RenderOptions options;
    options.document = f.document;
    options.out = (f.folder / "render").string();
    options.size = "1280x720";
    options.fps = kFrames;
    std::ostringstream err;
    const auto start = Clock::now();
    const int result = run_render(options, err);
    const double seconds = since(start);
    if (result != 0 || err.str().find(std::to_string(kFrames) + " frames") == std::string::npos) {
        std::fprintf(stderr, "bench_frame: render failed: %s\n", err.str().c_str());
        std::abort();
    }
    return seconds;
}

// Reads every frame back into a buffer it keeps, and writes nothing.
class ReadBack final : public FrameSink {
public:
    bool take_frame(DeviceDriverC& device, size_t, int32_t) override
    {
        int width = 0;
        int height = 0;
        ++frames;
        return device.read_pixels(rgba, width, height, true);
    }
    std::vector<uint8_t> rgba;
    int frames = 0;
};

// The same frames through the player's frame loop, read back but not written.
double render_draw_seconds(const Fixture& f)
{
    PlayerOptions player;
    player.document = f.document;
    player.display = {DisplayOptions::kHeadless, kWidth, kHeight};
    ReadBack sink;
    std::vector<int32_t> times;
    for (int i = 0; i < kFrames; ++i) times.push_back(int32_t(i * 2048 / kFrames));
    ScheduleClock clock(times);
    player.configure = [&](ApplicationC& application) {
        application.set_clock(&clock);
        application.set_frame_sink(&sink);
        return 0;
    };
    const auto start = Clock::now();
    const int result = run_player(player);
    const double seconds = since(start);
    if (result != 0 || sink.frames != kFrames) std::abort();
    return seconds;
}

// The least a program drawing and saving these frames does, one frame after another.
double minimal_seconds(const Fixture& f, bool png)
{
    const auto start = Clock::now();
    test::DevicePtr device = test::open_headless_device(kWidth, kHeight, float(kWidth), float(kHeight));
    if (!device) std::abort();
    device->activate();
    std::array<GLuint, kCentres.size()> textures{};
    glGenTextures(GLsizei(textures.size()), textures.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (size_t i = 0; i < textures.size(); ++i) {
        glBindTexture(GL_TEXTURE_2D, textures[i]);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, kSide, kSide, 0, GL_RGB, GL_UNSIGNED_BYTE, f.pictures[i].data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrthof(0.0f, float(kWidth), float(kHeight), 0.0f, -1.0f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    // The device leaves its viewport's scissor on; this program draws the whole surface.
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1.0f, 1.0f, 1.0f, kOpacity);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    std::vector<uint8_t> rgba(size_t(kWidth) * kHeight * 4);
    const std::string folder = (f.folder / "minimal").string();
    char path[4096];
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (int frame = 0; frame < kFrames; ++frame) {
        glClearColor(0.1f, 0.2f, 0.3f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        for (size_t i = 0; i < textures.size(); ++i) {
            float quad[4][2];
            for (int c = 0; c < 4; ++c) {
                quad[c][0] = kCentres[i][0] + (corners[c][0] - 0.5f) * kSide;
                quad[c][1] = kCentres[i][1] + (corners[c][1] - 0.5f) * kSide;
            }
            glBindTexture(GL_TEXTURE_2D, textures[i]);
            glVertexPointer(2, GL_FLOAT, 0, quad);
            glTexCoordPointer(2, GL_FLOAT, 0, corners);
            glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
        }
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        benchmark::DoNotOptimize(rgba.data());
        if (!png) continue;
        std::snprintf(path, sizeof path, "%s/frame_%06d.png", folder.c_str(), frame);
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = kWidth;
        image.height = kHeight;
        image.format = PNG_FORMAT_RGBA;
        // GL's rows run bottom up: a negative stride writes the picture upright.
        if (!png_image_write_to_file(&image, path, 0, rgba.data(), -kWidth * 4, nullptr)) std::abort();
        png_image_free(&image);
    }
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDeleteTextures(GLsizei(textures.size()), textures.data());
    device.reset();
    return since(start);
}

// Render and the minimal program alternate inside each iteration, so that load on a shared
// machine hits both.
void report(benchmark::State& state, double render, double minimal)
{
    const double iterations = double(state.iterations());
    state.counters["render_ms"] = 1e3 * render / iterations;
    state.counters["minimal_ms"] = 1e3 * minimal / iterations;
    state.counters["render_fps"] = kFrames * iterations / render;
    state.counters["minimal_fps"] = kFrames * iterations / minimal;
    state.counters["ratio"] = render / minimal;
}

void BM_RenderPng(benchmark::State& state)
{
    const Fixture& f = fixture();
    double render = 0;
    double minimal = 0;
    for (auto _ : state) {
        render += render_png_seconds(f);
        minimal += minimal_seconds(f, true);
    }
    report(state, render, minimal);
}

void BM_RenderDraw(benchmark::State& state)
{
    const Fixture& f = fixture();
    double render = 0;
    double minimal = 0;
    for (auto _ : state) {
        render += render_draw_seconds(f);
        minimal += minimal_seconds(f, false);
    }
    report(state, render, minimal);
}

// One iteration is 200 frames drawn and 200 files written: minutes with libpng on a small machine.
BENCHMARK(BM_RenderPng)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RenderDraw)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
