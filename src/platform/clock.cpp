/*
 * Derives the program's counters from std::chrono::steady_clock: raw ticks, ticks per second from
 * its period, and whole milliseconds.
 */
#include "platform/clock.h"

#include <chrono>

namespace lumivera {

int64_t performance_counter()
{
    return static_cast<int64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

int64_t performance_frequency()
{
    using Period = std::chrono::steady_clock::period;
    // With a nanosecond period of 1/1000000000 this gives 1000000000 ticks per second.
    return static_cast<int64_t>(Period::den / Period::num);
}

int64_t millisecond_counter()
{
    // For example, 2500000000 ticks at 1000000000 per second give 2500 ms.
    return static_cast<int64_t>(static_cast<double>(performance_counter()) /
                                static_cast<double>(performance_frequency()) * 1000.0);
}

}  // namespace lumivera
