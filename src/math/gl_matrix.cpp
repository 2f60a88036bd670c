/*
 * Implements fixed-function matrix operations on column-major GlMatrix arrays. rotate, ortho and
 * frustum each fill a fresh matrix and right-multiply it onto m through multiply_matrix. translate
 * and scale instead change m's columns in place, which gives the same result as right-multiplying
 * by a translation or scaling matrix. matrix_product fixes the summation order of every entry, so
 * the same calls always produce the same bits.
 */
#include "math/gl_matrix.h"

#include <cmath>

namespace lumivera {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Column-major lookup: row 1, column 2 is index 2 * 4 + 1 = 9.
float at(const GlMatrix& m, int row, int column)
{
    return m[size_t(column * 4 + row)];
}

}  // namespace

GlMatrix matrix_product(const GlMatrix& a, const GlMatrix& b)
{
    GlMatrix p{};
    for (int i = 0; i < 4; ++i) {
        // Caches row i of a once for all four columns of b.
        const float a0 = at(a, i, 0), a1 = at(a, i, 1), a2 = at(a, i, 2), a3 = at(a, i, 3);
        for (int j = 0; j < 4; ++j)
            p[size_t(j * 4 + i)] = a0 * at(b, 0, j) + a1 * at(b, 1, j) + a2 * at(b, 2, j) + a3 * at(b, 3, j);
    }
    return p;
}

void multiply_matrix(GlMatrix& m, const GlMatrix& b)
{
    m = matrix_product(m, b);
}

void translate_matrix(GlMatrix& m, float x, float y, float z)
{
    // Column 3 becomes m * (x, y, z, 1); for an identity m and (2, 3, 4) this gives m[12..15] = 2,
    // 3, 4, 1.
    m[12] = m[0] * x + m[4] * y + m[8] * z + m[12];
    m[13] = m[1] * x + m[5] * y + m[9] * z + m[13];
    m[14] = m[2] * x + m[6] * y + m[10] * z + m[14];
    m[15] = m[3] * x + m[7] * y + m[11] * z + m[15];
}

void scale_matrix(GlMatrix& m, float x, float y, float z)
{
    // Columns 0, 1 and 2 are scaled by x, y and z; the translation column is left alone.
    for (size_t row = 0; row < 4; ++row) {
        m[row] *= x;
        m[4 + row] *= y;
        m[8 + row] *= z;
    }
}

void rotate_matrix(GlMatrix& m, float degrees, float x, float y, float z)
{
    // The angle is converted in double and only then narrowed, so 90 degrees gives s = 1 and a
    // tiny nonzero c rather than exactly 0.
    const float s = std::sin(float(double(degrees) * kPi / 180.0));
    const float c = std::cos(float(double(degrees) * kPi / 180.0));
    GlMatrix r = kIdentityMatrix;
    const float length = std::sqrt(x * x + y * y + z * z);
    // An axis shorter than 1e-4 leaves m unchanged.
    if (length <= 1.0e-4f) return;
    x /= length;
    y /= length;
    z /= length;
    const float one_c = 1.0f - c;
    const float xx = x * x, yy = y * y, zz = z * z;
    const float xy = x * y, yz = y * z, zx = z * x;
    const float xs = x * s, ys = y * s, zs = z * s;
    // Only the upper 3 x 3 is written; the rest of r stays identity.
    r[0] = (one_c * xx) + c;
    r[4] = (one_c * xy) - zs;
    r[8] = (one_c * zx) + ys;
    r[1] = (one_c * xy) + zs;
    r[5] = (one_c * yy) + c;
    r[9] = (one_c * yz) - xs;
    r[2] = (one_c * zx) - ys;
    r[6] = (one_c * yz) + xs;
    r[10] = (one_c * zz) + c;
    multiply_matrix(m, r);
}

void ortho_matrix(GlMatrix& m, float left, float right, float bottom, float top, float z_near, float z_far)
{
    GlMatrix o = kIdentityMatrix;
    // Example: ortho(0, 800, 0, 600, -1, 1) gives o[0] = 0.0025, o[12] = -1, o[5] = 1/300, o[13] =
    // -1, o[10] = -1, o[14] = 0.
    o[0] = 2.0f / (right - left);
    o[12] = -(right + left) / (right - left);
    o[5] = 2.0f / (top - bottom);
    o[13] = -(top + bottom) / (top - bottom);
    o[10] = -2.0f / (z_far - z_near);
    o[14] = -(z_far + z_near) / (z_far - z_near);
    multiply_matrix(m, o);
}

void frustum_matrix(GlMatrix& m, float left, float right, float bottom, float top, float z_near, float z_far)
{
    // Starts from all zeros, so f[15] stays 0; f[11] = -1 then puts -z into w for the perspective
    // divide.
    GlMatrix f{};
    f[0] = (2.0f * z_near) / (right - left);
    f[5] = (2.0f * z_near) / (top - bottom);
    f[8] = (right + left) / (right - left);
    f[9] = (top + bottom) / (top - bottom);
    f[10] = -(z_far + z_near) / (z_far - z_near);
    f[11] = -1.0f;
    f[14] = -(2.0f * z_far * z_near) / (z_far - z_near);
    multiply_matrix(m, f);
}

}  // namespace lumivera
