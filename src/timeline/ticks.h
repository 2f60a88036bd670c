#pragma once

#include <cstdint>

namespace lumivera {

// Tick arithmetic wraps like the 32-bit counter it models: offsets read from a document may be
// anything, and an overflow must not be undefined behaviour.
constexpr int32_t ticks_add(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

constexpr int32_t ticks_sub(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// Ticks per second of the demo clock at a tempo: divisions x bpm x 256 / 60, in double. The
// player's clock and every time a description or an option gives in seconds or beats count
// with this one rate.
constexpr double demo_clock_rate(int beats_per_minute, int beat_divisions)
{
    return static_cast<double>(beat_divisions) * static_cast<double>(beats_per_minute) * 4.266666666666667;
}

}  // namespace lumivera
