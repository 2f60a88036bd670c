#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "math/vector2.h"

namespace lumivera {

// Degrees to radians as effects convert their angle parameters: the single-precision
// value of pi/180, fixed by its bits so every build turns the same way.
inline constexpr float kDegreesToRadians = std::bit_cast<float>(std::uint32_t{0x3C8EFA35u});

// 2D affine transform, row-vector convention: (x, y) maps to
// (x*m00 + y*m10 + m20, x*m01 + y*m11 + m21). rows[i] holds (m_i0, m_i1); rows[2] is
// the translation. A * B applies A first, then B.
struct Matrix2C {
    std::array<Vector2C, 3> rows{};

    constexpr Matrix2C() = default;
    constexpr Matrix2C(Vector2C row0, Vector2C row1, Vector2C row2) : rows{row0, row1, row2} {}

    // Each setter overwrites all six entries.
    void set_rotation(float radians);  // turns +x towards +y
    constexpr void set_scaling(float sx, float sy)
    {
        rows = {Vector2C{sx, 0.0f}, Vector2C{0.0f, sy}, Vector2C{0.0f, 0.0f}};
    }
    constexpr void set_translation(float tx, float ty)
    {
        rows = {Vector2C{1.0f, 0.0f}, Vector2C{0.0f, 1.0f}, Vector2C{tx, ty}};
    }

    // Summation order is part of the contract: transforms must reproduce bit for bit.
    friend constexpr Matrix2C operator*(const Matrix2C& a, const Matrix2C& b)
    {
        const auto& A = a.rows;
        const auto& B = b.rows;
        return {
            Vector2C{A[0].y * B[1].x + A[0].x * B[0].x, A[0].y * B[1].y + A[0].x * B[0].y},
            Vector2C{A[1].x * B[0].x + A[1].y * B[1].x, A[1].x * B[0].y + A[1].y * B[1].y},
            Vector2C{(A[2].y * B[1].x + A[2].x * B[0].x) + B[2].x, (A[2].x * B[0].y + A[2].y * B[1].y) + B[2].y},
        };
    }

    friend constexpr bool operator==(const Matrix2C&, const Matrix2C&) = default;
};

// Maps a point through the transform.
constexpr Vector2C operator*(const Vector2C& p, const Matrix2C& m)
{
    return {p.x * m.rows[0].x + p.y * m.rows[1].x + m.rows[2].x, p.x * m.rows[0].y + p.y * m.rows[1].y + m.rows[2].y};
}

}  // namespace lumivera
