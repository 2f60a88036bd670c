#pragma once

#include <cstdint>

namespace lumivera {

// Float to int32 by truncation toward zero. Document data can hold any float, so values beyond
// the int32 range saturate and NaN gives 0 instead of an undefined conversion.
inline int32_t truncate_float_to_int32(float value)
{
    if (!(value == value)) return 0;
    if (value >= 2147483648.0f) return INT32_MAX;
    if (value < -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// The same for a double: lengths and times computed in double from document values.
inline int32_t truncate_double_to_int32(double value)
{
    if (!(value == value)) return 0;
    if (value >= 2147483648.0) return INT32_MAX;
    if (value < -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(value);
}

}  // namespace lumivera
