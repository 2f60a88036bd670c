#pragma once

namespace lumivera {

// Three-component float vector: 3D positions, scales, 3-vector parameters.
struct Vector3C {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vector3C() = default;
    constexpr Vector3C(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    // this x other; each component is one product minus another, never fused,
    // so results match bit for bit across builds.
    constexpr Vector3C cross(const Vector3C& o) const
    {
        return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
    }

    friend constexpr bool operator==(const Vector3C&, const Vector3C&) = default;
};

}  // namespace lumivera
