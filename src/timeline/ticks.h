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

}  // namespace lumivera
