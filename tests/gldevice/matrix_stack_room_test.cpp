#include "support/headless_gl.h"

#include <gtest/gtest.h>

namespace lumivera {
namespace {

// A scene drawn into a picture asks the seam whether the projection and model-view stacks have
// room before it pushes them once more. The answer must be what the renderer really holds: one
// push too many is a GL error and a nested picture drawn with the wrong projection.
class MatrixStackRoomTest : public test::RendererTest {};

TEST_P(MatrixStackRoomTest, CanPushUntilTheStackIsFull)
{
    test::DevicePtr device = open_device(8, 8, 8.0f, 8.0f);
    ASSERT_TRUE(device);
    device->activate();
    FixedFunction& gl = FixedFunction::current();
    // What GL ES 1.1 promises at least.
    constexpr struct {
        uint32_t mode;
        int least;
    } kStacks[] = {{gl::kModelview, 16}, {gl::kProjection, 2}, {gl::kTexture, 2}};
    for (const auto& stack : kStacks) {
        SCOPED_TRACE(stack.mode);
        gl.matrix_mode(stack.mode);
        const int most = gl.get_max_stack_depth(stack.mode);
        EXPECT_GE(most, stack.least);
        const int before = gl.get_stack_depth(stack.mode);
        int pushed = 0;
        while (gl.can_push(stack.mode) && pushed < 1000) {
            gl.push_matrix();
            ++pushed;
        }
        EXPECT_EQ(gl.get_stack_depth(stack.mode), most);
        EXPECT_EQ(gl.take_error(), gl::kNoError);
        gl.push_matrix();
        EXPECT_EQ(gl.take_error(), gl::kStackOverflow);
        EXPECT_EQ(gl.get_stack_depth(stack.mode), most);
        for (int i = 0; i < pushed; ++i) gl.pop_matrix();
        EXPECT_EQ(gl.get_stack_depth(stack.mode), before);
        EXPECT_TRUE(gl.can_push(stack.mode));
    }
    gl.matrix_mode(gl::kModelview);
}

INSTANTIATE_TEST_SUITE_P(Renderers, MatrixStackRoomTest, test::kRenderers, test::renderer_name_of);

}  // namespace
}  // namespace lumivera
