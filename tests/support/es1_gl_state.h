#pragma once

// The state capture_gl_state reads from the seam's record, read instead from GL ES 1.1 itself.
// Only the GL ES 1.1 backend hands every piece of that state to the driver, so only there can the
// record be checked against the driver: a backend call that records one thing and tells GL another
// shows up as a difference. GL ES 2.0 has none of the fixed-function queries.

#include "support/gl_state.h"

#include <GLES/gl.h>
#include <GLES/glext.h>

namespace lumivera::test {

inline GlState capture_es1_gl_state()
{
    using namespace gl_state_text;
    auto get_int = [](GLenum query) {
        GLint value = 0;
        glGetIntegerv(query, &value);
        return value;
    };
    auto get_floats = [](GLenum query, size_t count) {
        std::array<GLfloat, 16> values{};
        glGetFloatv(query, values.data());
        return list(values.data(), count);
    };
    auto get_ints = [](GLenum query, size_t count) {
        std::array<GLint, 4> values{};
        glGetIntegerv(query, values.data());
        return list(values.data(), count);
    };
    auto enabled = [](uint32_t capability) { return on_off(glIsEnabled(capability) != GL_FALSE); };

    GlState state;
    for (const NamedEnum& capability : kCapabilities) state.set(capability.name, enabled(capability.value));
    for (const NamedEnum& array : kClientArrays) state.set(array.name, enabled(array.value));
    for (int i = 0; i < gl::kMaxLights; ++i) state.set("GL_LIGHT" + std::to_string(i), enabled(GL_LIGHT0 + GLenum(i)));
    for (int i = 0; i < gl::kMaxClipPlanes; ++i)
        state.set("GL_CLIP_PLANE" + std::to_string(i), enabled(GL_CLIP_PLANE0 + GLenum(i)));

    state.set("GL_TEXTURE_BINDING_2D", std::to_string(get_int(GL_TEXTURE_BINDING_2D)));
    GLint env_mode = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env_mode);
    state.set("GL_TEXTURE_ENV_MODE", enum_name(uint32_t(env_mode)));
    state.set("GL_BLEND_SRC", enum_name(uint32_t(get_int(GL_BLEND_SRC))));
    state.set("GL_BLEND_DST", enum_name(uint32_t(get_int(GL_BLEND_DST))));
    state.set("GL_DEPTH_FUNC", enum_name(uint32_t(get_int(GL_DEPTH_FUNC))));
    GLboolean depth_mask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_mask);
    state.set("GL_DEPTH_WRITEMASK", on_off(depth_mask != GL_FALSE));
    state.set("GL_COLOR_WRITEMASK", get_ints(GL_COLOR_WRITEMASK, 4));
    state.set("GL_CULL_FACE_MODE", enum_name(uint32_t(get_int(GL_CULL_FACE_MODE))));
    state.set("GL_CURRENT_COLOR", get_floats(GL_CURRENT_COLOR, 4));

    state.set("GL_MATRIX_MODE", enum_name(uint32_t(get_int(GL_MATRIX_MODE))));
    state.set("GL_MODELVIEW_MATRIX", get_floats(GL_MODELVIEW_MATRIX, 16));
    state.set("GL_PROJECTION_MATRIX", get_floats(GL_PROJECTION_MATRIX, 16));
    state.set("GL_TEXTURE_MATRIX", get_floats(GL_TEXTURE_MATRIX, 16));
    state.set("GL_MODELVIEW_STACK_DEPTH", std::to_string(get_int(GL_MODELVIEW_STACK_DEPTH)));
    state.set("GL_PROJECTION_STACK_DEPTH", std::to_string(get_int(GL_PROJECTION_STACK_DEPTH)));
    state.set("GL_TEXTURE_STACK_DEPTH", std::to_string(get_int(GL_TEXTURE_STACK_DEPTH)));

    state.set("GL_VIEWPORT", get_ints(GL_VIEWPORT, 4));
    state.set("GL_SCISSOR_BOX", get_ints(GL_SCISSOR_BOX, 4));
    state.set("GL_UNPACK_ALIGNMENT", std::to_string(get_int(GL_UNPACK_ALIGNMENT)));
    if (FixedFunction::current().has_framebuffer_objects())
        state.set("GL_FRAMEBUFFER_BINDING_OES", std::to_string(get_int(GL_FRAMEBUFFER_BINDING_OES)));
    return state;
}

}  // namespace lumivera::test
