// The snapshot the effect guard relies on: each kind of state it covers is seen when it
// changes, and named so that a failure says what to restore.

#include "support/gl_state.h"
#include "support/headless_gl.h"

#include <gtest/gtest.h>

namespace lumivera {
namespace {

struct Change {
    const char* name;
    void (*apply)();
    const char* expected;
};

const Change kChanges[] = {
    {"culling", [] { glEnable(GL_CULL_FACE); }, "GL_CULL_FACE: off -> on"},
    {"a light", [] { glEnable(GL_LIGHT5); }, "GL_LIGHT5: off -> on"},
    {"cull face", [] { glCullFace(GL_FRONT); }, "GL_CULL_FACE_MODE: GL_BACK -> GL_FRONT"},
    {"normal array", [] { glEnableClientState(GL_NORMAL_ARRAY); }, "GL_NORMAL_ARRAY: off -> on"},
    {"blend function", [] { glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); },
     "GL_BLEND_SRC: GL_ONE -> GL_SRC_ALPHA\nGL_BLEND_DST: GL_ZERO -> GL_ONE_MINUS_SRC_ALPHA"},
    {"colour", [] { glColor4f(1.0f, 0.5f, 0.0f, 0.25f); }, "GL_CURRENT_COLOR: (1, 1, 1, 1) -> (1, 0.5, 0, 0.25)"},
    {"texture matrix",
     [] {
         glMatrixMode(GL_TEXTURE);
         glTranslatef(0.5f, 0.0f, 0.0f);
     },
     "GL_MATRIX_MODE: GL_MODELVIEW -> GL_TEXTURE\n"
     "GL_TEXTURE_MATRIX: (1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1) -> "
     "(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5, 0, 0, 1)"},
    {"pushed model-view", [] { glPushMatrix(); }, "GL_MODELVIEW_STACK_DEPTH: 1 -> 2"},
    {"depth mask", [] { glDepthMask(GL_FALSE); }, "GL_DEPTH_WRITEMASK: on -> off"},
    {"scissor box", [] { glScissor(1, 2, 3, 4); }, "GL_SCISSOR_BOX: (0, 0, 64, 32) -> (1, 2, 3, 4)"},
    {"unpack alignment", [] { glPixelStorei(GL_UNPACK_ALIGNMENT, 1); }, "GL_UNPACK_ALIGNMENT: 4 -> 1"},
};

TEST(GlStateSnapshot, NamesEachChangeWithItsValuesBeforeAndAfter)
{
    for (const Change& change : kChanges) {
        SCOPED_TRACE(change.name);
        // A fresh context for each change, so that every one starts from GL's initial state.
        test::DevicePtr device = test::open_headless_device(64, 32, 64.0f, 32.0f);
        ASSERT_TRUE(device);
        glScissor(0, 0, 64, 32);
        const test::GlState before = test::capture_gl_state();
        change.apply();
        const test::GlState after = test::capture_gl_state();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        EXPECT_EQ(test::describe_changes(before, after), change.expected);
        // Leaving culling out hides the culling line and nothing else.
        EXPECT_EQ(test::describe_changes(before, after, {"GL_CULL_FACE"}),
                  std::string(change.expected).starts_with("GL_CULL_FACE:") ? "" : change.expected);
    }
}

}  // namespace
}  // namespace lumivera
