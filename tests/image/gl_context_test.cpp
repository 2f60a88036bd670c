/*
 * Checks that a 64 x 32 headless context clears to red, reads red back at (10, 10), and reports a
 * maximum texture size of at least 256.
 */
#include "support/gl_context.h"

#include <gtest/gtest.h>

namespace lumivera::test {
namespace {

TEST(HeadlessGl, ClearsAndReadsBack)
{
    HeadlessGlContext gl(64, 32);
    ASSERT_TRUE(gl.ok()) << gl.error();
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(gl.pixel(10, 10), (std::vector<uint8_t>{255, 0, 0, 255}));
    GLint max_size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
    EXPECT_GE(max_size, 256);
}

}  // namespace
}  // namespace lumivera::test
