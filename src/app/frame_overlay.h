#pragma once

#include <cstdint>

namespace lumivera {

class DeviceDriverC;

// Drawn over each finished frame of the window just before it is shown, after any sink has taken
// the frame: what it draws never reaches a rendered frame.
class FrameOverlay {
public:
    virtual ~FrameOverlay() = default;
    // `time` is the frame's demo time; the frame is drawn and the device's context current.
    virtual void draw_over(DeviceDriverC& device, int32_t time) = 0;
    // After the last frame, the context still current: lets go of what it made in GL.
    virtual void release_gl() = 0;
};

}  // namespace lumivera
