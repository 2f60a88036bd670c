#pragma once

#include <cstdint>

namespace lumivera {

// A monotonic high-resolution counter and its ticks per second.
int64_t performance_counter();
int64_t performance_frequency();

// The counter in whole milliseconds: counter / frequency x 1000 in double, truncated.
int64_t millisecond_counter();

}  // namespace lumivera
