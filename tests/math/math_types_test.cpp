/*
 * Checks the small math value types against hand-worked numbers: default values, cross-product
 * handedness, how Matrix2C maps points and composes, quaternion slerp and its GL matrix, and
 * BBox2C normalising and clipping. Three helpers build a Matrix2C through its own setters, so the
 * point cases read as products of named transforms. Most tests are tables of cases run in one
 * loop, and each failure message carries the case name. Tolerances are zero where the result
 * should be exact, and 1e-5 or 1e-6 where trigonometry rounds.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>

#include "math/bbox2.h"
#include "math/color.h"
#include "math/matrix2.h"
#include "math/quat.h"
#include "math/vector2.h"
#include "math/vector3.h"

namespace lumivera {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Starts from the all-zero default and relies on set_rotation to write every entry, which
// SettersOverwriteEveryEntry checks.
Matrix2C rotation(float a)
{
    Matrix2C m;
    m.set_rotation(a);
    return m;
}
Matrix2C scaling(float sx, float sy)
{
    Matrix2C m;
    m.set_scaling(sx, sy);
    return m;
}
Matrix2C translation(float tx, float ty)
{
    Matrix2C m;
    m.set_translation(tx, ty);
    return m;
}

TEST(MathDefaults, ValueTypesStartAsDocumented)
{
    EXPECT_EQ(Vector2C(), Vector2C(0, 0));
    EXPECT_EQ(Vector3C(), Vector3C(0, 0, 0));
    EXPECT_EQ(QuatC(), QuatC(0, 0, 0, 1));
    EXPECT_EQ(ColorC(0.2f, 0.4f, 0.6f).a, 1.0f);
    // The third row is the translation (see rows[2] below), and a default matrix is all zeros, not
    // the identity.
    EXPECT_EQ(Matrix2C(), Matrix2C({0, 0}, {0, 0}, {0, 0}));
    EXPECT_EQ(BBox2C(), BBox2C({0, 0}, {0, 0}));
    EXPECT_EQ(kDegreesToRadians, static_cast<float>(std::numbers::pi / 180.0));
}

TEST(Vector3, CrossIsRightHanded)
{
    struct Case {
        Vector3C a, b, expected;
    };
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},   {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{1, 2, 3}, {4, 5, 6}, {-3, 6, -3}},
    };
    // The first three cases are the cyclic axes and the fourth swaps the order, which flips the
    // sign; (1,2,3)×(4,5,6) = (2·6−3·5, 3·4−1·6, 1·5−2·4) = (−3, 6, −3).
    for (const Case& c : cases) EXPECT_EQ(c.a.cross(c.b), c.expected);
}

TEST(Matrix2, MapsPointsWithTranslationLastAndProductLeftFirst)
{
    struct Case {
        const char* name;
        Matrix2C m;
        Vector2C p, expected;
    };
    const Case cases[] = {
        {"rotate +x to +y", rotation(kPi / 2), {1, 0}, {0, 1}},
        {"rotate 90 degrees", rotation(90.0f * kDegreesToRadians), {0, 1}, {-1, 0}},
        {"translate then scale", translation(5, 0) * scaling(2, 2), {1, 1}, {12, 2}},
        {"scale then translate", scaling(2, 2) * translation(5, 0), {1, 1}, {7, 2}},
        {"rotate then translate", rotation(kPi / 2) * translation(3, 4), {1, 0}, {3, 5}},
        {"translate then rotate", translation(3, 4) * rotation(kPi / 2), {1, 0}, {-4, 4}},
    };
    for (const Case& c : cases) {
        // Points are row vectors on the left, so in a*b the left factor acts first:
        // translation(5,0)*scaling(2,2) takes (1,1) to (6,1), then to (12,2), while the reverse
        // order gives (2,2)+(5,0) = (7,2).
        const Vector2C r = c.p * c.m;
        EXPECT_NEAR(r.x, c.expected.x, 1e-5f) << c.name;
        EXPECT_NEAR(r.y, c.expected.y, 1e-5f) << c.name;
    }
}

TEST(Matrix2, ProductGroupsTranslationSumAsWritten)
{
    // The two products cancel before the translation is added; adding it to either
    // product first would lose it to rounding.
    const Matrix2C a({0, 0}, {0, 0}, {1e8f, 1e8f});
    const Matrix2C b({-1, -1}, {1, 1}, {1, 1});
    // Translation row: 1e8·(−1) + 1e8·1 = 0, then + 1 gives 1; in float, −1e8 + 1 rounds back to
    // −1e8, so adding first would give 0.
    const Matrix2C r = a * b;
    EXPECT_EQ(r.rows[2], Vector2C(1, 1));
}

TEST(Matrix2, SettersOverwriteEveryEntry)
{
    Matrix2C m({9, 9}, {9, 9}, {9, 9});
    m.set_scaling(2, 3);
    EXPECT_EQ(m, Matrix2C({2, 0}, {0, 3}, {0, 0}));
    m.set_translation(4, 5);
    EXPECT_EQ(m, Matrix2C({1, 0}, {0, 1}, {4, 5}));
    m.set_rotation(0);
    // Row 1 is (−sin a, cos a), so a zero angle yields −0.0f there; float equality treats −0 and 0
    // as equal.
    EXPECT_EQ(m, Matrix2C({1, 0}, {-0.0f, 1}, {0, 0}));
}

TEST(Quat, Slerp)
{
    // h is cos 45° = sin 45°, so (0,0,h,h) is a 90° turn about z; s8 and c8 form the 45° turn that
    // slerp should reach halfway.
    const float h = static_cast<float>(std::sqrt(0.5));
    const float s8 = static_cast<float>(std::sin(std::numbers::pi / 8));
    const float c8 = static_cast<float>(std::cos(std::numbers::pi / 8));
    const QuatC id;
    const QuatC z90(0, 0, h, h);
    const QuatC q(0.6f, 0, 0, 0.8f);
    struct Case {
        const char* name;
        QuatC a, b;
        float u;
        QuatC expected;
        float tol;
    };
    const Case cases[] = {
        {"identical returns first", z90, z90, 0.7f, z90, 0},
        {"q and -q give the zero midpoint", q, QuatC(-q.x, -q.y, -q.z, -q.w), 0.3f, {0, 0, 0, 0}, 0},
        {"identity and -identity", id, QuatC(0, 0, 0, -1), 0.5f, {0, 0, 0, 0}, 0},
        {"start", id, z90, 0.0f, id, 1e-6f},
        {"end", id, z90, 1.0f, z90, 1e-6f},
        {"halfway is 45 degrees", id, z90, 0.5f, {0, 0, s8, c8}, 1e-6f},
        // No hemisphere flip: the long way round from identity to -z90 passes w = 0.
        {"long arc kept", id, QuatC(0, 0, -h, -h), 2.0f / 3.0f, {0, 0, -1, 0}, 1e-6f},
    };
    for (const Case& c : cases) {
        // Cases with tol 0 must match exactly; for the opposite pairs the expected result is the
        // all-zero quaternion.
        const QuatC r = QuatC::slerp(c.a, c.b, c.u);
        EXPECT_NEAR(r.x, c.expected.x, c.tol) << c.name;
        EXPECT_NEAR(r.y, c.expected.y, c.tol) << c.name;
        EXPECT_NEAR(r.z, c.expected.z, c.tol) << c.name;
        EXPECT_NEAR(r.w, c.expected.w, c.tol) << c.name;
    }
}

TEST(Quat, GlMatrixIsColumnMajorRotation)
{
    const float h = static_cast<float>(std::sqrt(0.5));
    std::array<float, 16> m{};
    // Pre-filling with 7 makes any entry that to_gl_matrix leaves unwritten show up in the
    // comparison.
    m.fill(7.0f);
    QuatC().to_gl_matrix(m);
    EXPECT_EQ(m, (std::array<float, 16>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));

    // 90 degrees about z: column 0 (the image of +x) is +y, column 1 is -x.
    QuatC(0, 0, h, h).to_gl_matrix(m);
    const std::array<float, 16> expected{0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Entries are compared one by one within 1e-6 because h is not exact in float.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], expected[i], 1e-6f) << "entry " << i;
}

TEST(BBox2, NormalizeSwapsReversedAxesOnly)
{
    // Only the reversed axis is swapped: x in the first box, y in the second, neither in the
    // third.
    EXPECT_EQ(BBox2C({4, 3}, {1, 7}).normalized(), BBox2C({1, 3}, {4, 7}));
    EXPECT_EQ(BBox2C({1, 7}, {4, 3}).normalized(), BBox2C({1, 3}, {4, 7}));
    EXPECT_EQ(BBox2C({1, 3}, {4, 7}).normalized(), BBox2C({1, 3}, {4, 7}));
}

TEST(BBox2, ClipKeepsResultOnTheLimit)
{
    const BBox2C limit({0, 0}, {5, 5});
    struct Case {
        const char* name;
        BBox2C box, limit, expected;
    };
    const Case cases[] = {
        {"beyond max corner collapses to a point", {{10, 10}, {20, 20}}, limit, {{5, 5}, {5, 5}}},
        {"before min corner collapses to a point", {{-9, -9}, {-1, -2}}, limit, {{0, 0}, {0, 0}}},
        {"left of limit becomes a line", {{-9, 1}, {-1, 4}}, limit, {{0, 1}, {0, 4}}},
        {"inside unchanged", {{1, 1}, {4, 4}}, limit, {{1, 1}, {4, 4}}},
        {"overlap is cut", {{-1, 2}, {3, 9}}, limit, {{0, 2}, {3, 5}}},
        {"reversed box normalised first", {{3, 9}, {-1, 2}}, limit, {{0, 2}, {3, 5}}},
        {"reversed limit normalised first", {{-1, 2}, {3, 9}}, {{5, 5}, {0, 0}}, {{0, 2}, {3, 5}}},
    };
    // The expected values show both boxes normalised, then each corner clamped into the limit, so
    // a box wholly outside shrinks onto the limit's edge or corner rather than turning inside out.
    for (const Case& c : cases) EXPECT_EQ(c.box.clipped(c.limit), c.expected) << c.name;
}

}  // namespace
}  // namespace lumivera
