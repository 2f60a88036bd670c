// The two renderers on the showcase: 240 frames over its whole length drawn by the player's frame
// loop, headless at the showcase's picture size, with GL ES 1.1's fixed function and with the
// GL ES 2.0 shaders that emulate it. Each frame is finished (glFinish) before the next, so the
// time is the drawing's, not the driver's queue. "ratio" is es2's time over es1's.
#include "app/entry_point.h"
#include "app/frame_sink.h"
#include "app/schedule_clock.h"
#include "core/device_driver.h"
#include "timeline/composition.h"
#include "timeline/document.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

using namespace lumivera;
using Clock = std::chrono::steady_clock;

constexpr int kFrames = 240;

class FinishEachFrame final : public FrameSink {
public:
    bool take_frame(DeviceDriverC& device, size_t, int32_t) override
    {
        device.finish_drawing();
        ++frames;
        return true;
    }
    int frames = 0;
};

double showcase_seconds(RendererChoice renderer)
{
    PlayerOptions player;
    player.document = LUMIVERA_SHOWCASE_DOCUMENT;
    player.display.kind = DisplayOptions::kHeadless;
    player.display.renderer = renderer;
    FinishEachFrame sink;
    std::optional<ScheduleClock> clock;
    Clock::time_point start;
    player.configure = [&](ApplicationC& application) {
        const int64_t length = application.get_document()->get_composition().get_length();
        std::vector<int32_t> times;
        for (int i = 0; i < kFrames; ++i) times.push_back(int32_t(int64_t(i) * length / kFrames));
        clock.emplace(times);
        application.set_clock(&*clock);
        application.set_frame_sink(&sink);
        start = Clock::now();
        return 0;
    };
    if (run_player(player) != 0 || sink.frames != kFrames) std::abort();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_ShowcaseRenderers(benchmark::State& state)
{
    double es1 = 0;
    double es2 = 0;
    for (auto _ : state) {
        es1 += showcase_seconds(RendererChoice::kEs1);
        es2 += showcase_seconds(RendererChoice::kEs2);
    }
    const double iterations = double(state.iterations());
    state.counters["es1_frame_ms"] = 1e3 * es1 / iterations / kFrames;
    state.counters["es2_frame_ms"] = 1e3 * es2 / iterations / kFrames;
    state.counters["ratio"] = es2 / es1;
}

BENCHMARK(BM_ShowcaseRenderers)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
