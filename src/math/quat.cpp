/*
 * Implements quaternion slerp and conversion to a column-major GL rotation matrix. slerp measures
 * the angle in double, then has two fallbacks, one for nearly equal inputs and one for nearly
 * opposite ones. to_gl_matrix writes all sixteen entries, so the output span needs no clearing
 * first.
 */
#include "math/quat.h"

#include <algorithm>
#include <cmath>

namespace lumivera {

namespace {

// Thresholds are the float 0.01 widened to double, as the comparison is made in double.
constexpr double kSmall = static_cast<double>(0.01f);

}  // namespace

QuatC QuatC::slerp(const QuatC& q1, const QuatC& q2, float u)
{
    // The dot product is the cosine of the angle between q1 and q2, summed in w, z, y, x order.
    float c = q1.w * q2.w + q1.z * q2.z + q1.y * q2.y + q1.x * q2.x;
    // Clamping keeps acos in its domain when rounding pushes the dot product just past ±1.
    c = std::clamp(c, -1.0f, 1.0f);

    const float theta = static_cast<float>(std::acos(static_cast<double>(c)));
    // Below 0.01 radians q1 comes back unchanged, whatever u is.
    if (std::fabs(static_cast<double>(theta)) < kSmall) return q1;

    // s is sin(theta), taken as sqrt(1 - c*c).
    const float s = static_cast<float>(std::sqrt(static_cast<double>(1.0f - c * c)));
    if (std::fabs(static_cast<double>(s)) < kSmall) {
        // Opposite (or nearly opposite) rotations: no defined arc, take the midpoint.
        return {(q1.x + q2.x) * 0.5f, (q1.y + q2.y) * 0.5f, (q1.z + q2.z) * 0.5f, (q1.w + q2.w) * 0.5f};
    }

    // The reciprocal is taken in float, then widened. The weights are sin((1-u)θ)/sinθ and
    // sin(uθ)/sinθ, so u = 0 gives a = 1, b = 0, and u = 0.5 gives equal weights.
    const double inv_s = static_cast<double>(1.0f / s);
    const float a = static_cast<float>(std::sin(static_cast<double>((1.0f - u) * theta)) * inv_s);
    const float b = static_cast<float>(std::sin(static_cast<double>(u * theta)) * inv_s);
    return {q1.x * a + q2.x * b, q1.y * a + q2.y * b, q1.z * a + q2.z * b, q1.w * a + q2.w * b};
}

void QuatC::to_gl_matrix(std::span<float, 16> m) const
{
    const float x2 = 2.0f * x;
    const float y2 = 2.0f * y;
    const float z2 = 2.0f * z;
    const float xx = x * x2, xy = x * y2, xz = x * z2;
    const float yy = y * y2, yz = y * z2, zz = z * z2;
    const float wx = w * x2, wy = w * y2, wz = w * z2;

    // The identity quaternion (0, 0, 0, 1) makes every product zero, which yields the identity
    // matrix.
    m[0] = 1.0f - (zz + yy);
    m[1] = xy + wz;
    m[2] = xz - wy;
    m[3] = 0.0f;
    m[4] = xy - wz;
    m[5] = 1.0f - (zz + xx);
    m[6] = yz + wx;
    m[7] = 0.0f;
    m[8] = xz + wy;
    m[9] = yz - wx;
    m[10] = 1.0f - (yy + xx);
    m[11] = 0.0f;
    // There is no translation, and the bottom-right entry is 1, so the matrix is affine.
    m[12] = 0.0f;
    m[13] = 0.0f;
    m[14] = 0.0f;
    m[15] = 1.0f;
}

}  // namespace lumivera
