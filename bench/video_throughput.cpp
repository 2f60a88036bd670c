// Writing a video against only drawing its frames: `render --video` and `render --benchmark` of
// the showcase at 1280x720 from 10 s to 20 s, one after the other in one run of this program.
// The counters are each command's wall time in seconds and "ratio", the video's over the
// drawing's: how much longer a capture node spends than it takes to draw (the goal is 1.5 at
// most). Both runs load the document and analyse the soundtrack alike.
#include "cli/render.h"
#include "support/headless_gl.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>

namespace {

using namespace lumivera;

double seconds_to_render(RenderOptions options)
{
    options.document = LUMIVERA_SHOWCASE_DOCUMENT;
    options.size = "1280x720";
    options.from = "10s";
    options.to = "20s";
    std::ostringstream out;
    std::ostringstream err;
    const auto start = std::chrono::steady_clock::now();
    if (run_render(options, out, err) != 0) return -1.0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_VideoAgainstDrawing(benchmark::State& state)
{
    // A device kept open keeps Mesa's driver loaded between the two runs, as in one long capture.
    const test::DevicePtr device = test::open_headless_device(16, 16, 16.0f, 16.0f);
    const std::string video =
        (std::filesystem::temp_directory_path() / ("lumivera_bench_video_" + std::to_string(getpid()) + ".mp4"))
            .string();
    for (auto _ : state) {
        RenderOptions drawing;
        drawing.benchmark = true;
        const double drawing_seconds = seconds_to_render(drawing);
        RenderOptions writing;
        writing.video = video;
        const double video_seconds = seconds_to_render(writing);
        if (drawing_seconds <= 0.0 || video_seconds <= 0.0) {
            state.SkipWithError("a render failed");
            break;
        }
        state.counters["benchmark_s"] = drawing_seconds;
        state.counters["video_s"] = video_seconds;
        state.counters["ratio"] = video_seconds / drawing_seconds;
    }
    std::filesystem::remove(video);
}
BENCHMARK(BM_VideoAgainstDrawing)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
