#pragma once

#include <cstddef>
#include <cstdint>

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

// The player's sink: frames are only shown.
class DiscardFrames final : public FrameSink {
public:
    bool take_frame(DeviceDriverC&, size_t, int32_t) override { return true; }
};

}  // namespace lumivera
