/*
 * Times `render --benchmark` frames without writing anything. RenderBenchmark is both the demo
 * clock and the frame sink: the frame loop asks next_frame_time, draws, then calls take_frame,
 * which records the frame's milliseconds and checks for signals. render_benchmark builds it inside
 * the RenderRun callback once the frame times are known, then maps how the run ended to an exit
 * code and prints the summary when any frame was timed.
 */
#include "cli/render_benchmark.h"

#include "cli/exit_codes.h"
#include "cli/render_run.h"

#include "platform/interrupt_signals.h"
#include "core/device_driver.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <optional>
#include <ostream>

namespace lumivera {

namespace {
// Nearest rank: the smallest time that `percent` of the frames do not exceed.
double percentile(const std::vector<double>& sorted, double percent)
{
    // Example: 20 frames at 95% gives rank ceil(19) = 19, so sorted[18]. The clamp keeps a 0% or
    // tiny set at the fastest frame; callers never pass an empty vector.
    const size_t rank = size_t(std::ceil(percent / 100.0 * double(sorted.size())));
    return sorted[std::clamp<size_t>(rank, 1, sorted.size()) - 1];
}
}  // namespace

RenderBenchmark::RenderBenchmark(std::vector<int32_t> times, const InterruptSignals& signals)
    : times_(std::move(times)), signals_(signals)
{
    milliseconds_.reserve(times_.size());
}

bool RenderBenchmark::next_frame_time(int32_t& time)
{
    // After a signal or the last time, the frame loop ends.
    if (interrupted_ || next_ == times_.size()) return false;
    time = times_[next_++];
    // The frame's timing starts here, so it covers all the work of the frame, not only the
    // drawing.
    frame_start_ = Clock::now();
    // The first frame's start begins the whole run's span.
    if (milliseconds_.empty()) first_start_ = frame_start_;
    return true;
}

bool RenderBenchmark::take_frame(DeviceDriverC& device, size_t, int32_t)
{
    // The clock is read only after finish_drawing returns.
    device.finish_drawing();
    last_end_ = Clock::now();
    milliseconds_.push_back(std::chrono::duration<double, std::milli>(last_end_ - frame_start_).count());
    // Checked after the frame is recorded, so the frame during which the signal came still counts.
    interrupted_ = signals_.received() != 0;
    return !interrupted_;
}

void RenderBenchmark::print(std::ostream& out, int width, int height, double fps) const
{
    if (milliseconds_.empty()) return;
    std::vector<double> sorted = milliseconds_;
    std::sort(sorted.begin(), sorted.end());
    // Wall time from the first start to the last end, gaps between frames included.
    const double seconds = std::chrono::duration<double>(last_end_ - first_start_).count();
    const double budget = 1000.0 / fps;
    // Frames at or below the budget; at 60 fps the budget is 16.7 ms.
    const auto within = std::upper_bound(sorted.begin(), sorted.end(), budget) - sorted.begin();
    out << std::fixed << std::setprecision(1) << sorted.size() << " frames of " << width << "x" << height << " in "
        << std::setprecision(2) << seconds << " s: " << std::setprecision(1)
        << (seconds > 0.0 ? double(sorted.size()) / seconds : 0.0) << " frames per second\n"
        << "frame times: 50% " << percentile(sorted, 50) << " ms, 95% " << percentile(sorted, 95) << " ms, 99% "
        << percentile(sorted, 99) << " ms, slowest " << sorted.back() << " ms\n"
        << "within " << budget << " ms (" << std::defaultfloat << std::setprecision(6) << fps << " fps): " << std::fixed
        << std::setprecision(1) << 100.0 * double(within) / double(sorted.size()) << "% of frames\n"
        << std::defaultfloat << std::setprecision(6);
}

int render_benchmark(const RenderOptions& options, std::ostream& out, std::ostream& err)
{
    RenderRun run(options, err, RenderRun::Kind::kBenchmark);
    if (const int refused = run.check_options(); refused != kExitDone) return refused;
    std::optional<RenderBenchmark> benchmark;
    const int result = run.run([&](ApplicationC& application, FrameSpan& span) {
        // The frame times move into the benchmark, which must outlive the run for print below.
        benchmark.emplace(std::move(span.times), run.signals);
        application.set_clock(&*benchmark);
        application.set_frame_sink(&*benchmark);
        return int(kExitDone);
    });
    // An empty span is a success with no report.
    if (run.had_nothing_to_render()) return kExitDone;
    const size_t timed = benchmark ? benchmark->get_frames_timed() : 0;
    const bool interrupted = run.interrupted(timed);
    if (interrupted && timed == 0) return run.stopped_before_first_frame();
    // A failed run prints no partial report.
    if (!benchmark || result != 0 || timed == 0) return RenderRun::failed(result);
    // Also printed when interrupted, covering the frames timed so far.
    benchmark->print(out, run.player.display.width, run.player.display.height, options.fps);
    if (!interrupted) return kExitDone;
    run.diagnostics.say("interrupted after " + std::to_string(timed) + " frames");
    return run.signals.exit_code();
}

}  // namespace lumivera
