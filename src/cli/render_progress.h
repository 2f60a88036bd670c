#pragma once

#include "app/frame_sink.h"

#include <chrono>
#include <cstddef>
#include <iosfwd>

namespace lumivera {

// Hands frames to the file sink and says how far the render has come (frames, frames per
// second, time left): a line that rewrites itself on a terminal, a line every tenth of the way
// elsewhere.
class ProgressSink final : public FrameSink {
public:
    ProgressSink(FileFrameSink& files, size_t total, std::ostream& err);

    bool take_frame(DeviceDriverC& device, size_t index, int32_t time) override;

    size_t get_taken() const { return taken_; }
    // Ends the line a terminal's progress left open, so that a message after it starts a line.
    void end_line();

private:
    using Clock = std::chrono::steady_clock;

    void report(size_t done);

    FileFrameSink& files_;
    size_t total_;
    std::ostream& err_;
    bool line_open_ = false;
    bool terminal_;
    size_t taken_ = 0;
    Clock::time_point started_;
};

}  // namespace lumivera
