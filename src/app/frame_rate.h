#pragma once

#include <chrono>

namespace lumivera {

// Frames per second as the player's overlay shows it: the frames of the current and the last
// interval of `interval_seconds`, steady enough to read and quick to follow a change.
class FrameRate {
public:
    using Clock = std::chrono::steady_clock;

    explicit FrameRate(double interval_seconds) : interval_seconds_(interval_seconds) {}

    // A frame was drawn at `now`; the first one starts the first interval.
    void count(Clock::time_point now);
    double per_second() const { return per_second_; }

private:
    double interval_seconds_;
    Clock::time_point interval_start_{};
    int interval_frames_ = 0;
    double last_interval_seconds_ = 0.0;
    int last_interval_frames_ = 0;
    double per_second_ = 0.0;
};

}  // namespace lumivera
