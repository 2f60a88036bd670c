#pragma once

#include <cstdint>

namespace lumivera {

// Bits of a key's flag word.
struct AnimKeyFlags {
    static constexpr int32_t kMark = 0x01;     // editor selection, never stored
    static constexpr int32_t kLinear = 0x02;   // straight segment when the next key is linear or hold
    static constexpr int32_t kSmooth = 0x04;   // tangents come from update_tangents
    static constexpr int32_t kHold = 0x08;     // value stays until the next key
    static constexpr int32_t kFileKey = 0x10;  // a FileKeyC; decides its chunk id
};

// Float to int32 by truncation toward zero. Document data can hold any float, so values beyond
// the int32 range saturate and NaN gives 0 instead of an undefined conversion.
inline int32_t truncate_float_to_int32(float value)
{
    if (!(value == value)) return 0;
    if (value >= 2147483648.0f) return INT32_MAX;
    if (value < -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(value);
}

}  // namespace lumivera
