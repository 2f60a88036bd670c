/*
 * Evaluates points on a closed Bezier spline and lays ribbon geometry along it. spline_point turns
 * a position in sixteenths into a segment and a parameter, then runs de Casteljau on that segment.
 * build samples one point per ring, takes the sideways direction from a point three steps ahead,
 * writes a row of stripe vertices, and links each ring's vertices to the next ring's.
 */
#include "plugins/spline/spline_ribbon.h"

#include <algorithm>
#include <cmath>

namespace lumivera {

namespace {

Vector3C to_vector(const float (&p)[3])
{
    return {p[0], p[1], p[2]};
}

Vector3C lerp(const Vector3C& a, const Vector3C& b, float u)
{
    // At u = 0 this gives a; at u = 1 it gives b.
    return {a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u, a.z + (b.z - a.z) * u};
}

Vector3C plus_scaled(const Vector3C& a, const Vector3C& d, float k)
{
    return {a.x + d.x * k, a.y + d.y * k, a.z + d.z * k};
}

Vector3C minus_scaled(const Vector3C& a, const Vector3C& d, float k)
{
    return {a.x - d.x * k, a.y - d.y * k, a.z - d.z * k};
}

// The unit vector across the curve direction `d` and the z axis. Coincident points give no
// direction, and then no side rather than a division by zero.
Vector3C side_of(const Vector3C& d)
{
    // z × d is (-d.y, d.x, 0), which always lies in the xy plane: for d = (1, 0, 0) it is (0, 1,
    // 0). A d along z gives zero length.
    const Vector3C across = Vector3C{0.0f, 0.0f, 1.0f}.cross(d);
    const float length = float(std::sqrt(double(across.x * across.x + across.y * across.y + across.z * across.z)));
    // The negated test also catches a NaN length.
    if (!(length > 0.0f)) return {};
    return {across.x / length, across.y / length, across.z / length};
}

}  // namespace

Vector3C spline_point(std::span<const SplineKnot> knots, int64_t position)
{
    const int64_t count = int64_t(knots.size());
    // Positions past the end stay on the last segment. With 3 knots, position 37 gives segment 2
    // at u = 5/16, the segment from knot 2 back to knot 0.
    const int64_t segment = std::clamp<int64_t>(position / kSplineSteps, 0, count - 1);
    // 0.0625 is 1/16, so u runs 0, 1/16, … 15/16 within a segment.
    const float u = float(position % kSplineSteps) * 0.0625f;
    const SplineKnot& from = knots[size_t(segment)];
    const SplineKnot& to = knots[size_t((segment + 1) % count)];
    // de Casteljau over vertex, out, in, vertex.
    const Vector3C p0 = to_vector(from.vertex);
    const Vector3C p1 = to_vector(from.out);
    const Vector3C p2 = to_vector(to.in);
    const Vector3C p3 = to_vector(to.vertex);
    const Vector3C q0 = lerp(p0, p1, u);
    const Vector3C q1 = lerp(p1, p2, u);
    const Vector3C q2 = lerp(p2, p3, u);
    const Vector3C r0 = lerp(q0, q1, u);
    const Vector3C r1 = lerp(q1, q2, u);
    return lerp(r0, r1, u);
}

void SplineRibbon::build(std::span<const SplineKnot> knots, int64_t tail, int64_t head, int stripes, bool textured)
{
    textured_ = textured;
    vertex_count_ = 0;
    index_count_ = 0;
    ring_index_count_ = 0;
    // Each position from tail to head - 1 makes one ring, capped at kMaxRings; a head at or before
    // tail draws nothing.
    const int64_t rings = std::min(head - tail, kMaxRings);
    const int n = std::clamp(stripes, 0, kMaxStripes);
    if (knots.empty() || rings <= 0 || n == 0) return;

    const size_t ring_vertices = size_t(2 * n);
    ring_index_count_ = size_t(6 * n);
    // Grown to the largest ribbon seen, never shrunk: most frames allocate nothing.
    const size_t vertices = ring_vertices * size_t(rings);
    if (positions_.size() < vertices * 3) positions_.resize(vertices * 3);
    if (textured && texture_coordinates_.size() < vertices * 2) texture_coordinates_.resize(vertices * 2);
    if (!textured && colours_.size() < vertices * 4) colours_.resize(vertices * 4);
    if (indices_.size() < ring_index_count_ * size_t(rings)) indices_.resize(ring_index_count_ * size_t(rings));

    // The position of the last knot, where the look-ahead stops.
    const int64_t last = (int64_t(knots.size()) - 1) * kSplineSteps;
    // n stripes and their gaps centred on the curve: the first vertex lies 2.5 n - 1.25 to one side.
    const float offset = kStripeWidth * float(n);
    const uint16_t next_ring = uint16_t(2 * n);
    // i runs four ahead of the ring's position, so a is the ring's own point at i - 4 and b is
    // three steps further on at i - 1.
    for (int64_t i = tail + 4; i < tail + 4 + rings; ++i) {
        const Vector3C a = spline_point(knots, i - 4);
        const Vector3C b = spline_point(knots, std::min(i - 1, last));
        // a - b points backwards along the curve, so side lies across it.
        const Vector3C side = side_of({a.x - b.x, a.y - b.y, a.z - b.z});
        // Each side component, from -1 to 1, maps to 0 to 1: side (0, 1, 0) gives colour (0.5, 1,
        // 0.5, 1).
        const float colour[4] = {(side.x + 1.0f) * 0.5f, (side.y + 1.0f) * 0.5f, (side.z + 1.0f) * 0.5f, 1.0f};
        // For n = 2 the offset is 5, so the first vertex lies 3.75 to one side, and the stripes
        // span -3.75 to -1.25 and 1.25 to 3.75.
        Vector3C v = plus_scaled(minus_scaled(a, side, offset), side, 1.25f);
        for (int j = 0; j < n; ++j) {
            const Vector3C pair[2] = {v, plus_scaled(v, side, kStripeWidth)};
            const uint16_t x = uint16_t(vertex_count_);
            for (const Vector3C& p : pair) {
                float* position = &positions_[vertex_count_ * 3];
                position[0] = p.x;
                position[1] = p.y;
                position[2] = p.z;
                if (textured) {
                    // A planar mapping: x and y divided by 16.
                    texture_coordinates_[vertex_count_ * 2] = p.x * 0.0625f;
                    texture_coordinates_[vertex_count_ * 2 + 1] = p.y * 0.0625f;
                } else {
                    std::copy(std::begin(colour), std::end(colour), &colours_[vertex_count_ * 4]);
                }
                ++vertex_count_;
            }
            // Two triangles join this stripe's pair of vertices to the same pair in the next ring,
            // 2n vertices later.
            const uint16_t quad[6] = {x, uint16_t(x + next_ring), uint16_t(x + next_ring + 1),
                                      x, uint16_t(x + 1),         uint16_t(x + next_ring + 1)};
            std::copy(std::begin(quad), std::end(quad), &indices_[index_count_]);
            index_count_ += 6;
            // One stripe plus its gap, 2.5 + 2.5.
            v = plus_scaled(v, side, 5.0f);
        }
    }
}

}  // namespace lumivera
