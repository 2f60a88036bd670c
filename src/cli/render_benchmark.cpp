#include "cli/render_benchmark.h"

#include "platform/interrupt_signals.h"
#include "core/device_driver.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <ostream>

namespace lumivera {

namespace {
// Nearest rank: the smallest time that `percent` of the frames do not exceed.
double percentile(const std::vector<double>& sorted, double percent)
{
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
    if (interrupted_ || next_ == times_.size()) return false;
    time = times_[next_++];
    frame_start_ = Clock::now();
    if (milliseconds_.empty()) first_start_ = frame_start_;
    return true;
}

bool RenderBenchmark::take_frame(DeviceDriverC& device, size_t, int32_t)
{
    device.finish_drawing();
    last_end_ = Clock::now();
    milliseconds_.push_back(std::chrono::duration<double, std::milli>(last_end_ - frame_start_).count());
    interrupted_ = signals_.received() != 0;
    return !interrupted_;
}

void RenderBenchmark::print(std::ostream& out, int width, int height, double fps) const
{
    if (milliseconds_.empty()) return;
    std::vector<double> sorted = milliseconds_;
    std::sort(sorted.begin(), sorted.end());
    const double seconds = std::chrono::duration<double>(last_end_ - first_start_).count();
    const double budget = 1000.0 / fps;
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

}  // namespace lumivera
