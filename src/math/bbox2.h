#pragma once

#include <utility>

#include "math/vector2.h"

namespace lumivera {

// Axis-aligned 2D box (layout rectangles, clip rectangles, texture rectangles).
// Normalised when min.x <= max.x and min.y <= max.y.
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

    // The normalised box limited to `limit`. A box wholly outside collapses onto the
    // limit's border (a line or a point) instead of becoming empty, so callers always
    // get a usable rectangle. The limit is normalised first; a reversed limit would
    // otherwise yield a reversed result.
    constexpr BBox2C clipped(const BBox2C& limit_in) const
    {
        const BBox2C limit = limit_in.normalized();
        BBox2C r = normalized();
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
