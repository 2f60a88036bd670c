#pragma once

#include <cstdint>

namespace lumivera {

class CompositionC;

// Where the frame loop takes its demo time from: the soundtrack while a person watches, a fixed
// list of times while frames are rendered to files. Pausing, seeking and stepping are clocks as
// well: they only change what `next_frame_time` answers, so the loop stays as it is.
class DemoClock {
public:
    virtual ~DemoClock() = default;

    // Before the device is set up: opens what the clock needs (the soundtrack). Failing to is
    // never an error; the clock then keeps time another way.
    virtual void prepare() {}
    // Just before the first frame, with the loaded composition.
    virtual void start(const CompositionC& composition) = 0;
    // The demo time in ticks of the frame to draw now; false when the run is over.
    virtual bool next_frame_time(int32_t& time) = 0;
    // After the last frame, before the document is released.
    virtual void release() {}
};

}  // namespace lumivera
