/*
 * Computes cos and sin of the angle in double, narrows each to float, and overwrites all three
 * rows with that rotation.
 */
#include "math/matrix2.h"

#include <cmath>

namespace lumivera {

void Matrix2C::set_rotation(float radians)
{
    const double a = static_cast<double>(radians);
    const float c = static_cast<float>(std::cos(a));
    const float s = static_cast<float>(std::sin(a));
    rows = {Vector2C{c, s}, Vector2C{-s, c}, Vector2C{0.0f, 0.0f}};
}

}  // namespace lumivera
