#pragma once

namespace lumivera {

// RGBA colour; 0..1 is the displayable range, values outside it are kept as they are.
struct ColorC {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;

    constexpr ColorC() = default;
    // Colours are given opaque; alpha is set directly where it matters.
    constexpr ColorC(float r_, float g_, float b_) : r(r_), g(g_), b(b_) {}

    friend constexpr bool operator==(const ColorC&, const ColorC&) = default;
};

}  // namespace lumivera
