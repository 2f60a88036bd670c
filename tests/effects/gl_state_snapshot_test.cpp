// The snapshot the effect guard relies on: each kind of state it covers is seen when it
// changes, and named so that a failure says what to restore.

#include "support/gl_state.h"
#include "support/headless_gl.h"

#include <gtest/gtest.h>

namespace lumivera {
namespace {

struct Change {
    const char* name;
    void (*apply)(FixedFunction&);
    const char* expected;
};

const Change kChanges[] = {
    {"culling", [](FixedFunction& gl) { gl.enable(gl::kCullFace); }, "GL_CULL_FACE: off -> on"},
    {"a light", [](FixedFunction& gl) { gl.enable(gl::kLight0 + 5); }, "GL_LIGHT5: off -> on"},
    {"cull face", [](FixedFunction& gl) { gl.cull_face(gl::kFront); }, "GL_CULL_FACE_MODE: GL_BACK -> GL_FRONT"},
    {"normal array", [](FixedFunction& gl) { gl.enable_client_state(gl::kNormalArray); }, "GL_NORMAL_ARRAY: off -> on"},
    {"blend function", [](FixedFunction& gl) { gl.blend_func(gl::kSrcAlpha, gl::kOneMinusSrcAlpha); },
     "GL_BLEND_SRC: GL_ONE -> GL_SRC_ALPHA\nGL_BLEND_DST: GL_ZERO -> GL_ONE_MINUS_SRC_ALPHA"},
    {"colour", [](FixedFunction& gl) { gl.color(1.0f, 0.5f, 0.0f, 0.25f); },
     "GL_CURRENT_COLOR: (1, 1, 1, 1) -> (1, 0.5, 0, 0.25)"},
    {"texture matrix",
     [](FixedFunction& gl) {
         gl.matrix_mode(gl::kTexture);
         gl.translate(0.5f, 0.0f, 0.0f);
     },
     "GL_MATRIX_MODE: GL_MODELVIEW -> GL_TEXTURE\n"
     "GL_TEXTURE_MATRIX: (1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1) -> "
     "(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5, 0, 0, 1)"},
    {"pushed model-view", [](FixedFunction& gl) { gl.push_matrix(); }, "GL_MODELVIEW_STACK_DEPTH: 1 -> 2"},
    {"depth mask", [](FixedFunction& gl) { gl.depth_mask(false); }, "GL_DEPTH_WRITEMASK: on -> off"},
    {"scissor box", [](FixedFunction& gl) { gl.scissor(1, 2, 3, 4); },
     "GL_SCISSOR_BOX: (0, 0, 64, 32) -> (1, 2, 3, 4)"},
    {"unpack alignment", [](FixedFunction& gl) { gl.unpack_alignment(1); }, "GL_UNPACK_ALIGNMENT: 4 -> 1"},
};

class GlStateSnapshot : public test::RendererTest {};

TEST_P(GlStateSnapshot, NamesEachChangeWithItsValuesBeforeAndAfter)
{
    for (const Change& change : kChanges) {
        SCOPED_TRACE(change.name);
        // A fresh context for each change, so that every one starts from GL's initial state.
        test::DevicePtr device = open_device(64, 32, 64.0f, 32.0f);
        ASSERT_TRUE(device);
        FixedFunction& gl = FixedFunction::current();
        gl.scissor(0, 0, 64, 32);
        const test::GlState before = test::capture_gl_state();
        change.apply(gl);
        const test::GlState after = test::capture_gl_state();
        EXPECT_EQ(gl.take_error(), gl::kNoError);
        EXPECT_EQ(test::describe_changes(before, after), change.expected);
        // Leaving culling out hides the culling line and nothing else.
        EXPECT_EQ(test::describe_changes(before, after, {"GL_CULL_FACE"}),
                  std::string(change.expected).starts_with("GL_CULL_FACE:") ? "" : change.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Renderers, GlStateSnapshot, test::kRenderers, test::renderer_name_of);

}  // namespace
}  // namespace lumivera
