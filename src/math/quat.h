#pragma once

#include <span>

namespace lumivera {

// Quaternion (x, y, z, w); a rotation is a unit quaternion. Default is the identity.
struct QuatC {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr QuatC() = default;
    constexpr QuatC(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    // Spherical interpolation from q1 (u = 0) to q2 (u = 1). The shorter arc is not
    // forced and the result is not renormalised: key tracks are expected to store
    // neighbouring rotations on the same hemisphere already.
    static QuatC slerp(const QuatC& q1, const QuatC& q2, float u);

    // Rotation matrix in column-major order, ready for glMultMatrixf.
    void to_gl_matrix(std::span<float, 16> out) const;

    friend constexpr bool operator==(const QuatC&, const QuatC&) = default;
};

}  // namespace lumivera
