#pragma once

#include "app/demo_clock.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace lumivera {

// A fixed list of demo times, one frame each, in the order given, whatever the composition's
// length: every run of the same list draws the same frames.
class ScheduleClock final : public DemoClock {
public:
    explicit ScheduleClock(std::vector<int32_t> times) : times_(std::move(times)) {}

    void start(const CompositionC&) override { next_ = 0; }
    bool next_frame_time(int32_t& time) override
    {
        if (next_ == times_.size()) return false;
        time = times_[next_++];
        return true;
    }

    std::span<const int32_t> get_times() const { return times_; }

private:
    std::vector<int32_t> times_;
    size_t next_ = 0;
};

}  // namespace lumivera
