#pragma once

// Snapshots of the GL state an effect may touch, kept as text so that a difference reads as
// "GL_CULL_FACE: off -> on", and the part of that state the GL device records itself.

#include "core/class_id.h"
#include "gldevice/gl_device_driver.h"
#include "gldevice/gl_viewport.h"

#include <GLES/gl.h>
#include <GLES/glext.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace lumivera::test {

// GL state by name, each value as text ("on", "GL_SRC_ALPHA", "(1, 0.5, 0, 1)"), in a fixed order.
class GlState {
public:
    void set(std::string name, std::string value) { items_.emplace_back(std::move(name), std::move(value)); }

    // The value recorded under `name`, or null.
    const std::string* find(std::string_view name) const
    {
        auto it = std::find_if(items_.begin(), items_.end(), [&](const auto& item) { return item.first == name; });
        return it == items_.end() ? nullptr : &it->second;
    }

    std::vector<std::string> names() const
    {
        std::vector<std::string> all;
        for (const auto& item : items_) all.push_back(item.first);
        return all;
    }

    const std::vector<std::pair<std::string, std::string>>& items() const { return items_; }

private:
    std::vector<std::pair<std::string, std::string>> items_;
};

namespace gl_state_text {

struct NamedEnum {
    GLenum value;
    const char* name;
};

// Enums the state below takes, so that a change names them instead of showing numbers.
inline constexpr NamedEnum kEnumNames[] = {
    {GL_ZERO, "GL_ZERO"}, {GL_ONE, "GL_ONE"}, {GL_SRC_COLOR, "GL_SRC_COLOR"},
    {GL_ONE_MINUS_SRC_COLOR, "GL_ONE_MINUS_SRC_COLOR"}, {GL_SRC_ALPHA, "GL_SRC_ALPHA"},
    {GL_ONE_MINUS_SRC_ALPHA, "GL_ONE_MINUS_SRC_ALPHA"}, {GL_DST_ALPHA, "GL_DST_ALPHA"},
    {GL_ONE_MINUS_DST_ALPHA, "GL_ONE_MINUS_DST_ALPHA"}, {GL_DST_COLOR, "GL_DST_COLOR"},
    {GL_ONE_MINUS_DST_COLOR, "GL_ONE_MINUS_DST_COLOR"}, {GL_SRC_ALPHA_SATURATE, "GL_SRC_ALPHA_SATURATE"},
    {GL_NEVER, "GL_NEVER"}, {GL_LESS, "GL_LESS"}, {GL_EQUAL, "GL_EQUAL"}, {GL_LEQUAL, "GL_LEQUAL"},
    {GL_GREATER, "GL_GREATER"}, {GL_NOTEQUAL, "GL_NOTEQUAL"}, {GL_GEQUAL, "GL_GEQUAL"}, {GL_ALWAYS, "GL_ALWAYS"},
    {GL_FRONT, "GL_FRONT"}, {GL_BACK, "GL_BACK"}, {GL_FRONT_AND_BACK, "GL_FRONT_AND_BACK"},
    {GL_CW, "GL_CW"}, {GL_CCW, "GL_CCW"}, {GL_FLAT, "GL_FLAT"}, {GL_SMOOTH, "GL_SMOOTH"},
    {GL_MODELVIEW, "GL_MODELVIEW"}, {GL_PROJECTION, "GL_PROJECTION"}, {GL_TEXTURE, "GL_TEXTURE"},
    {GL_MODULATE, "GL_MODULATE"}, {GL_REPLACE, "GL_REPLACE"}, {GL_DECAL, "GL_DECAL"}, {GL_BLEND, "GL_BLEND"},
    {GL_ADD, "GL_ADD"}, {GL_COMBINE, "GL_COMBINE"}, {GL_TEXTURE0, "GL_TEXTURE0"}, {GL_TEXTURE1, "GL_TEXTURE1"},
    {GL_TEXTURE2, "GL_TEXTURE2"}, {GL_TEXTURE3, "GL_TEXTURE3"},
};

inline std::string enum_name(GLint value)
{
    for (const NamedEnum& known : kEnumNames)
        if (static_cast<GLint>(known.value) == value) return known.name;
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), "0x%04x", static_cast<unsigned>(value));
    return text.data();
}

inline std::string on_off(bool on) { return on ? "on" : "off"; }

// Nine significant digits: two floats print alike only when they are the same float.
inline std::string number(GLfloat value)
{
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%.9g", static_cast<double>(value));
    return text.data();
}

template <typename T>
std::string list(const T* values, size_t count)
{
    std::string text = "(";
    for (size_t i = 0; i < count; ++i) {
        if (i) text += ", ";
        if constexpr (std::is_floating_point_v<T>)
            text += number(values[i]);
        else
            text += std::to_string(values[i]);
    }
    return text + ")";
}

inline std::string get_enum(GLenum query)
{
    GLint value = 0;
    glGetIntegerv(query, &value);
    return enum_name(value);
}

inline std::string get_int(GLenum query)
{
    GLint value = 0;
    glGetIntegerv(query, &value);
    return std::to_string(value);
}

template <size_t N>
std::string get_ints(GLenum query)
{
    std::array<GLint, N> values{};
    glGetIntegerv(query, values.data());
    return list(values.data(), N);
}

template <size_t N>
std::string get_floats(GLenum query)
{
    std::array<GLfloat, N> values{};
    glGetFloatv(query, values.data());
    return list(values.data(), N);
}

inline std::string get_bool(GLenum query)
{
    GLboolean value = GL_FALSE;
    glGetBooleanv(query, &value);
    return on_off(value != GL_FALSE);
}

inline bool has_extension(std::string_view name)
{
    const auto* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!all) return false;
    const std::string padded = " " + std::string(all) + " ";
    return padded.find(" " + std::string(name) + " ") != std::string::npos;
}

inline constexpr NamedEnum kCapabilities[] = {
    {GL_BLEND, "GL_BLEND"}, {GL_DEPTH_TEST, "GL_DEPTH_TEST"}, {GL_TEXTURE_2D, "GL_TEXTURE_2D"},
    {GL_SCISSOR_TEST, "GL_SCISSOR_TEST"}, {GL_CULL_FACE, "GL_CULL_FACE"}, {GL_ALPHA_TEST, "GL_ALPHA_TEST"},
    {GL_STENCIL_TEST, "GL_STENCIL_TEST"}, {GL_LIGHTING, "GL_LIGHTING"}, {GL_COLOR_MATERIAL, "GL_COLOR_MATERIAL"},
    {GL_NORMALIZE, "GL_NORMALIZE"}, {GL_RESCALE_NORMAL, "GL_RESCALE_NORMAL"}, {GL_FOG, "GL_FOG"},
    {GL_POLYGON_OFFSET_FILL, "GL_POLYGON_OFFSET_FILL"}, {GL_COLOR_LOGIC_OP, "GL_COLOR_LOGIC_OP"},
    {GL_DITHER, "GL_DITHER"}, {GL_POINT_SMOOTH, "GL_POINT_SMOOTH"}, {GL_LINE_SMOOTH, "GL_LINE_SMOOTH"},
    {GL_MULTISAMPLE, "GL_MULTISAMPLE"}, {GL_SAMPLE_ALPHA_TO_COVERAGE, "GL_SAMPLE_ALPHA_TO_COVERAGE"},
    {GL_VERTEX_ARRAY, "GL_VERTEX_ARRAY"}, {GL_NORMAL_ARRAY, "GL_NORMAL_ARRAY"}, {GL_COLOR_ARRAY, "GL_COLOR_ARRAY"},
    {GL_TEXTURE_COORD_ARRAY, "GL_TEXTURE_COORD_ARRAY"},
};

// Enables numbered from a base (GL_LIGHT0, GL_CLIP_PLANE0), as many as the context has.
inline void add_numbered_capabilities(GlState& state, const char* prefix, GLenum first, GLenum count_query)
{
    GLint count = 0;
    glGetIntegerv(count_query, &count);
    for (GLint i = 0; i < count; ++i)
        state.set(prefix + std::to_string(i), on_off(glIsEnabled(first + static_cast<GLenum>(i)) != GL_FALSE));
}

}  // namespace gl_state_text

// The state of the current context: enables and client arrays, texturing, blending, the current
// colour, normal and texture coordinates, matrix mode and the top and depth of each matrix
// stack, viewport and scissor box, depth and colour masks, face culling, pixel storage, and the
// framebuffer binding when framebuffer objects exist. Texture state is that of the active unit.
inline GlState capture_gl_state()
{
    using namespace gl_state_text;
    GlState state;
    for (const NamedEnum& capability : kCapabilities)
        state.set(capability.name, on_off(glIsEnabled(capability.value) != GL_FALSE));
    add_numbered_capabilities(state, "GL_LIGHT", GL_LIGHT0, GL_MAX_LIGHTS);
    add_numbered_capabilities(state, "GL_CLIP_PLANE", GL_CLIP_PLANE0, GL_MAX_CLIP_PLANES);

    state.set("GL_ACTIVE_TEXTURE", get_enum(GL_ACTIVE_TEXTURE));
    state.set("GL_CLIENT_ACTIVE_TEXTURE", get_enum(GL_CLIENT_ACTIVE_TEXTURE));
    state.set("GL_TEXTURE_BINDING_2D", get_int(GL_TEXTURE_BINDING_2D));
    GLint env_mode = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env_mode);
    state.set("GL_TEXTURE_ENV_MODE", enum_name(env_mode));
    state.set("GL_ARRAY_BUFFER_BINDING", get_int(GL_ARRAY_BUFFER_BINDING));
    state.set("GL_ELEMENT_ARRAY_BUFFER_BINDING", get_int(GL_ELEMENT_ARRAY_BUFFER_BINDING));

    state.set("GL_BLEND_SRC", get_enum(GL_BLEND_SRC));
    state.set("GL_BLEND_DST", get_enum(GL_BLEND_DST));
    state.set("GL_ALPHA_TEST_FUNC", get_enum(GL_ALPHA_TEST_FUNC));
    state.set("GL_ALPHA_TEST_REF", get_floats<1>(GL_ALPHA_TEST_REF));
    state.set("GL_DEPTH_FUNC", get_enum(GL_DEPTH_FUNC));
    state.set("GL_DEPTH_RANGE", get_floats<2>(GL_DEPTH_RANGE));
    state.set("GL_DEPTH_WRITEMASK", get_bool(GL_DEPTH_WRITEMASK));
    state.set("GL_COLOR_WRITEMASK", get_ints<4>(GL_COLOR_WRITEMASK));
    state.set("GL_CULL_FACE_MODE", get_enum(GL_CULL_FACE_MODE));
    state.set("GL_FRONT_FACE", get_enum(GL_FRONT_FACE));
    state.set("GL_SHADE_MODEL", get_enum(GL_SHADE_MODEL));

    state.set("GL_CURRENT_COLOR", get_floats<4>(GL_CURRENT_COLOR));
    state.set("GL_CURRENT_NORMAL", get_floats<3>(GL_CURRENT_NORMAL));
    state.set("GL_CURRENT_TEXTURE_COORDS", get_floats<4>(GL_CURRENT_TEXTURE_COORDS));

    state.set("GL_MATRIX_MODE", get_enum(GL_MATRIX_MODE));
    state.set("GL_MODELVIEW_MATRIX", get_floats<16>(GL_MODELVIEW_MATRIX));
    state.set("GL_PROJECTION_MATRIX", get_floats<16>(GL_PROJECTION_MATRIX));
    state.set("GL_TEXTURE_MATRIX", get_floats<16>(GL_TEXTURE_MATRIX));
    state.set("GL_MODELVIEW_STACK_DEPTH", get_int(GL_MODELVIEW_STACK_DEPTH));
    state.set("GL_PROJECTION_STACK_DEPTH", get_int(GL_PROJECTION_STACK_DEPTH));
    state.set("GL_TEXTURE_STACK_DEPTH", get_int(GL_TEXTURE_STACK_DEPTH));

    state.set("GL_VIEWPORT", get_ints<4>(GL_VIEWPORT));
    state.set("GL_SCISSOR_BOX", get_ints<4>(GL_SCISSOR_BOX));
    state.set("GL_LINE_WIDTH", get_floats<1>(GL_LINE_WIDTH));
    state.set("GL_POINT_SIZE", get_floats<1>(GL_POINT_SIZE));
    state.set("GL_UNPACK_ALIGNMENT", get_int(GL_UNPACK_ALIGNMENT));
    state.set("GL_PACK_ALIGNMENT", get_int(GL_PACK_ALIGNMENT));
    if (has_extension("GL_OES_framebuffer_object"))
        state.set("GL_FRAMEBUFFER_BINDING_OES", get_int(GL_FRAMEBUFFER_BINDING_OES));
    return state;
}

// One line "name: before -> after" for each item of `before` whose value in `after` differs,
// leaving out the names in `skip`; empty when nothing changed.
inline std::string describe_changes(const GlState& before, const GlState& after,
                                    const std::vector<std::string>& skip = {})
{
    std::string text;
    for (const auto& [name, value] : before.items()) {
        if (std::find(skip.begin(), skip.end(), name) != skip.end()) continue;
        const std::string* now = after.find(name);
        if (now && *now == value) continue;
        if (!text.empty()) text += '\n';
        text += name + ": " + value + " -> " + (now ? *now : std::string("(not captured)"));
    }
    return text;
}

// What the GL device records of the state, under the names capture_gl_state uses: the four
// capabilities of its cache, and the placement its viewport last set up (the projection, an
// identity model-view matrix and the scissor box). Effects change these through the device, and
// GL must then agree with the record.
inline GlState device_recorded_state(GlDeviceDriver& device)
{
    using namespace gl_state_text;
    GlState state;
    constexpr NamedEnum kCached[] = {{GL_BLEND, "GL_BLEND"}, {GL_SCISSOR_TEST, "GL_SCISSOR_TEST"},
                                     {GL_TEXTURE_2D, "GL_TEXTURE_2D"}, {GL_DEPTH_TEST, "GL_DEPTH_TEST"}};
    for (const NamedEnum& capability : kCached)
        state.set(capability.name, on_off(device.is_cached_enabled(capability.value)));
    auto* viewport = dynamic_cast<GlViewport*>(device.query_interface(super_class::kViewport));
    if (!viewport) return state;

    // GL builds the recorded projection itself, on a pushed copy, so that it matches bit for bit.
    const std::array<float, 6>& p = viewport->get_projection();
    GLint mode = GL_MODELVIEW;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    switch (viewport->get_projection_kind()) {
    case GlViewport::kPerspective: glFrustumf(p[0], p[1], p[2], p[3], p[4], p[5]); break;
    case GlViewport::kPixelOrtho:
        glOrthof(0.0f, static_cast<float>(viewport->get_width()), 0.0f, static_cast<float>(viewport->get_height()),
                 p[4], p[5]);
        break;
    default: glOrthof(p[0], p[1], p[2], p[3], p[4], p[5]); break;
    }
    state.set("GL_PROJECTION_MATRIX", get_floats<16>(GL_PROJECTION_MATRIX));
    glPopMatrix();
    glMatrixMode(static_cast<GLenum>(mode));

    constexpr std::array<GLfloat, 16> kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    state.set("GL_MODELVIEW_MATRIX", list(kIdentity.data(), kIdentity.size()));
    state.set("GL_SCISSOR_BOX", list(viewport->get_scissor().data(), 4));
    return state;
}

}  // namespace lumivera::test
