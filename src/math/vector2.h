#pragma once

namespace lumivera {

// Two-component float vector: layout positions, sizes, rectangle corners.
struct Vector2C {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vector2C() = default;
    constexpr Vector2C(float x_, float y_) : x(x_), y(y_) {}

    friend constexpr bool operator==(const Vector2C&, const Vector2C&) = default;
};

}  // namespace lumivera
