#pragma once

#include <array>

namespace lumivera {

// A 4 x 4 matrix as GL stores it: column after column, m[12..14] the translation.
using GlMatrix = std::array<float, 16>;

inline constexpr GlMatrix kIdentityMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The matrix operations of fixed-function GL, each in the order and single precision Mesa's
// matrix stack uses, so that a matrix built here equals, bit for bit, the one GL would have
// built from the same calls: the 3D scene computes its world matrices here, and the
// programmable renderer keeps its matrix stacks here.

// m = m * b.
void multiply_matrix(GlMatrix& m, const GlMatrix& b);
// The product a * b.
GlMatrix matrix_product(const GlMatrix& a, const GlMatrix& b);
void translate_matrix(GlMatrix& m, float x, float y, float z);
void scale_matrix(GlMatrix& m, float x, float y, float z);
// A turn of `degrees` about (x, y, z), multiplied onto m.
void rotate_matrix(GlMatrix& m, float degrees, float x, float y, float z);
void ortho_matrix(GlMatrix& m, float left, float right, float bottom, float top, float z_near, float z_far);
void frustum_matrix(GlMatrix& m, float left, float right, float bottom, float top, float z_near, float z_far);

}  // namespace lumivera
