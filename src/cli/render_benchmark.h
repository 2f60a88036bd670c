#pragma once

#include "app/demo_clock.h"
#include "app/frame_sink.h"

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <vector>

namespace lumivera {

class InterruptSignals;
struct RenderOptions;

// `render --benchmark`: hands the frame loop its demo times, like the render's schedule, and
// times each frame from the moment its time is handed out to the moment the device has finished
// drawing it. Nothing is read back or written. Stops after the frame during which SIGINT or
// SIGTERM arrived.
class RenderBenchmark final : public DemoClock, public FrameSink {
public:
    RenderBenchmark(std::vector<int32_t> times, const InterruptSignals& signals);

    void start(const CompositionC&) override { next_ = 0; }
    bool next_frame_time(int32_t& time) override;
    bool take_frame(DeviceDriverC& device, size_t index, int32_t time) override;

    size_t get_frames_timed() const { return milliseconds_.size(); }
    bool was_interrupted() const { return interrupted_; }
    // Frames per second over the whole run and the 50th, 95th and 99th percentile frame times;
    // `fps`: the rate asked for, whose frame time the frames are held against.
    void print(std::ostream& out, int width, int height, double fps) const;

private:
    using Clock = std::chrono::steady_clock;

    std::vector<int32_t> times_;
    size_t next_ = 0;
    const InterruptSignals& signals_;
    bool interrupted_ = false;
    Clock::time_point first_start_;
    Clock::time_point frame_start_;
    Clock::time_point last_end_;
    std::vector<double> milliseconds_;  // reserved for every frame: timing allocates nothing
};

// `render --benchmark`: draws the frames as fast as they come and prints their rate and times
// to `out`.
int render_benchmark(const RenderOptions& options, std::ostream& out, std::ostream& err);

}  // namespace lumivera
