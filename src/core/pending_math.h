/*
 * Plain 2D value types: a point, an RGBA colour defaulting to opaque black, and an axis-aligned
 * box that can be put in min-max order and clipped to another box, all constexpr with memberwise
 * equality.
 */
#pragma once

// Stand-ins for the value types of src/math/ with the same names and members, used by the
// device interfaces until those types are available here. Replaced by the real headers.
#include <utility>

namespace lumivera {

struct Vector2C {
    float x = 0.0f;
    float y = 0.0f;
    constexpr Vector2C() = default;
    constexpr Vector2C(float x_, float y_) : x(x_), y(y_) {}
    friend constexpr bool operator==(const Vector2C&, const Vector2C&) = default;
};

struct ColorC {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    // Alpha defaults to 1 and the three-value constructor leaves it there, so a colour built from
    // r, g, b is opaque.
    float a = 1.0f;
    constexpr ColorC() = default;
    constexpr ColorC(float r_, float g_, float b_) : r(r_), g(g_), b(b_) {}
    friend constexpr bool operator==(const ColorC&, const ColorC&) = default;
};

struct BBox2C {
    Vector2C min;
    Vector2C max;
    constexpr BBox2C() = default;
    constexpr BBox2C(Vector2C min_, Vector2C max_) : min(min_), max(max_) {}
    constexpr BBox2C normalized() const
    {
        BBox2C r = *this;
        if (r.min.x > r.max.x) std::swap(r.min.x, r.max.x);
        if (r.min.y > r.max.y) std::swap(r.min.y, r.max.y);
        return r;
    }
    constexpr BBox2C clipped(const BBox2C& limit_in) const
    {
        const BBox2C limit = limit_in.normalized();
        BBox2C r = normalized();
        // A box wholly outside the limit collapses onto the limit's nearest edge: with limit x
        // 0..10, a box x 12..15 gets min and max of 10 from the min.x test, a zero width.
        if (r.max.x < limit.min.x) r.min.x = r.max.x = limit.min.x;
        if (r.max.y < limit.min.y) r.min.y = r.max.y = limit.min.y;
        if (r.min.x > limit.max.x) r.min.x = r.max.x = limit.max.x;
        if (r.min.y > limit.max.y) r.min.y = r.max.y = limit.max.y;
        if (r.min.x < limit.min.x) r.min.x = limit.min.x;
        if (r.min.y < limit.min.y) r.min.y = limit.min.y;
        if (r.max.x > limit.max.x) r.max.x = limit.max.x;
        if (r.max.y > limit.max.y) r.max.y = limit.max.y;
        return r;
    }
    friend constexpr bool operator==(const BBox2C&, const BBox2C&) = default;
};

}  // namespace lumivera
