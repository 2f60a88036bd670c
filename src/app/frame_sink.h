#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace lumivera {

class DeviceDriverC;

// Where finished frames go besides the screen: nowhere while a person watches, files while
// rendering. The frame loop hands each drawn frame over after end_draw and before present,
// while the device can still read it back (DeviceDriverC::read_pixels).
class FrameSink {
public:
    virtual ~FrameSink() = default;
    // `index` counts the frames the clock asked for (a frame the device refused to draw keeps
    // its number), `time` is the frame's demo time. False ends the run.
    virtual bool take_frame(DeviceDriverC& device, size_t index, int32_t time) = 0;
};

// A sink that writes files, possibly on worker threads: work may go on after the last frame.
class FileFrameSink : public FrameSink {
public:
    // Waits for the frames still under way and completes the output; false when a frame or the
    // output failed (a frame may only report its failure at a later take_frame or here).
    virtual bool finish() = 0;
    // Frames completely written so far.
    virtual size_t get_frames_written() const = 0;
    // After a failure: which file and what went wrong, one line.
    virtual std::string get_failure() const = 0;
};

// The player's sink: frames are only shown.
class DiscardFrames final : public FrameSink {
public:
    bool take_frame(DeviceDriverC&, size_t, int32_t) override { return true; }
};

}  // namespace lumivera
