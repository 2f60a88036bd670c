/*
 * Counts frames in intervals of at least interval_seconds and, as each interval closes, averages
 * its frames with the previous interval's over their joined time.
 */
#include "app/frame_rate.h"

namespace lumivera {

void FrameRate::count(Clock::time_point now)
{
    // Each interval counts the frames after its start.
    if (interval_start_ == Clock::time_point{}) {
        interval_start_ = now;
        return;
    }
    ++interval_frames_;
    const double seconds = std::chrono::duration<double>(now - interval_start_).count();
    if (seconds < interval_seconds_) return;
    // Example: 55 frames over 1.0 s after 65 over 1.1 s give 120 / 2.1, about 57.1 per second.
    per_second_ = double(interval_frames_ + last_interval_frames_) / (seconds + last_interval_seconds_);
    last_interval_frames_ = interval_frames_;
    last_interval_seconds_ = seconds;
    interval_frames_ = 0;
    interval_start_ = now;
}

}  // namespace lumivera
