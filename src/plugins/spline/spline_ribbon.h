#pragma once

#include "math/vector3.h"
#include "plugins/spline/spline_importer.h"

#include <cstdint>
#include <span>
#include <vector>

namespace lumivera {

// Positions along a spline count sixteenths of a segment: position k lies in segment k / 16 at
// parameter (k mod 16) / 16.
inline constexpr int64_t kSplineSteps = 16;

// The point at `position` of a spline of at least one knot; the last segment closes the curve
// back to the first knot.
Vector3C spline_point(std::span<const SplineKnot> knots, int64_t position);

// The flat ribbon of parallel stripes laid along a spline: each ring is a row of stripes 2.5
// wide with gaps of 2.5, centred on the curve, across its direction and the z axis;
// consecutive rings are joined into quads. The buffers are kept from frame to frame.
class SplineRibbon {
public:
    static constexpr float kStripeWidth = 2.5f;
    // 16-bit indices reach every vertex of this many stripes over this many rings.
    static constexpr int kMaxStripes = 127;
    static constexpr int64_t kMaxRings = 256;

    // Rings for the positions tail to head - 1, at most kMaxRings of them; each ring looks
    // three sixteenths ahead (up to the last knot) for its direction. Texture coordinates are
    // made only when `textured`, colours (from the direction) only when not.
    void build(std::span<const SplineKnot> knots, int64_t tail, int64_t head, int stripes, bool textured);

    std::span<const float> positions() const { return {positions_.data(), vertex_count_ * 3}; }
    std::span<const float> colours() const { return {colours_.data(), textured_ ? 0 : vertex_count_ * 4}; }
    std::span<const float> texture_coordinates() const
    {
        return {texture_coordinates_.data(), textured_ ? vertex_count_ * 2 : 0};
    }
    // Every ring's indices; the last ring's point past the ribbon and are not drawn.
    std::span<const uint16_t> indices() const { return {indices_.data(), index_count_}; }
    // The indices that join the rings into quads.
    size_t drawn_index_count() const { return index_count_ > ring_index_count_ ? index_count_ - ring_index_count_ : 0; }

private:
    std::vector<float> positions_;
    std::vector<float> colours_;
    std::vector<float> texture_coordinates_;
    std::vector<uint16_t> indices_;
    size_t vertex_count_ = 0;
    size_t index_count_ = 0;
    size_t ring_index_count_ = 0;
    bool textured_ = false;
};

}  // namespace lumivera
