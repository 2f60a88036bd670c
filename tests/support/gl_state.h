#pragma once

// Snapshots of the GL state an effect may touch, kept as text so that a difference reads as
// "GL_CULL_FACE: off -> on", and the part of that state the GL device records itself. Both are
// read through the fixed-function seam, which records every piece of state drawing can set, so
// they read alike on every renderer.

#include "core/class_id.h"
#include "gldevice/gl_device_driver.h"
#include "gldevice/gl_viewport.h"
#include "render/fixed_function.h"

#include <algorithm>
#include <array>
#include <cstdint>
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
    uint32_t value;
    const char* name;
};

// Enums the state below takes (GL's values), so that a change names them instead of showing numbers.
inline constexpr NamedEnum kEnumNames[] = {
    {gl::kZero, "GL_ZERO"},
    {gl::kOne, "GL_ONE"},
    {gl::kSrcColor, "GL_SRC_COLOR"},
    {gl::kOneMinusSrcColor, "GL_ONE_MINUS_SRC_COLOR"},
    {gl::kSrcAlpha, "GL_SRC_ALPHA"},
    {gl::kOneMinusSrcAlpha, "GL_ONE_MINUS_SRC_ALPHA"},
    {gl::kDstAlpha, "GL_DST_ALPHA"},
    {gl::kOneMinusDstAlpha, "GL_ONE_MINUS_DST_ALPHA"},
    {gl::kDstColor, "GL_DST_COLOR"},
    {gl::kOneMinusDstColor, "GL_ONE_MINUS_DST_COLOR"},
    {0x0308, "GL_SRC_ALPHA_SATURATE"},
    {gl::kNever, "GL_NEVER"},
    {gl::kLess, "GL_LESS"},
    {gl::kEqual, "GL_EQUAL"},
    {gl::kLequal, "GL_LEQUAL"},
    {gl::kGreater, "GL_GREATER"},
    {gl::kNotequal, "GL_NOTEQUAL"},
    {gl::kGequal, "GL_GEQUAL"},
    {gl::kAlways, "GL_ALWAYS"},
    {gl::kFront, "GL_FRONT"},
    {gl::kBack, "GL_BACK"},
    {gl::kFrontAndBack, "GL_FRONT_AND_BACK"},
    {gl::kModelview, "GL_MODELVIEW"},
    {gl::kProjection, "GL_PROJECTION"},
    {gl::kTexture, "GL_TEXTURE"},
    {gl::kModulate, "GL_MODULATE"},
    {0x1E01, "GL_REPLACE"},
    {0x2101, "GL_DECAL"},
    {gl::kBlend, "GL_BLEND"},
    {0x0104, "GL_ADD"},
    {0x8570, "GL_COMBINE"},
};

inline std::string enum_name(uint32_t value)
{
    for (const NamedEnum& known : kEnumNames)
        if (known.value == value) return known.name;
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), "0x%04x", static_cast<unsigned>(value));
    return text.data();
}

inline std::string on_off(bool on)
{
    return on ? "on" : "off";
}

// Nine significant digits: two floats print alike only when they are the same float.
inline std::string number(float value)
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

template <typename T, size_t N>
std::string list(const std::array<T, N>& values)
{
    return list(values.data(), N);
}

inline constexpr NamedEnum kCapabilities[] = {
    {gl::kBlend, "GL_BLEND"},
    {gl::kDepthTest, "GL_DEPTH_TEST"},
    {gl::kTexture2D, "GL_TEXTURE_2D"},
    {gl::kScissorTest, "GL_SCISSOR_TEST"},
    {gl::kCullFace, "GL_CULL_FACE"},
    {gl::kAlphaTest, "GL_ALPHA_TEST"},
    {gl::kStencilTest, "GL_STENCIL_TEST"},
    {gl::kLighting, "GL_LIGHTING"},
    {gl::kFog, "GL_FOG"},
    {gl::kColorLogicOp, "GL_COLOR_LOGIC_OP"},
};

inline constexpr NamedEnum kClientArrays[] = {
    {gl::kVertexArray, "GL_VERTEX_ARRAY"},
    {gl::kNormalArray, "GL_NORMAL_ARRAY"},
    {gl::kColorArray, "GL_COLOR_ARRAY"},
    {gl::kTextureCoordArray, "GL_TEXTURE_COORD_ARRAY"},
};

inline constexpr NamedEnum kMatrices[] = {
    {gl::kModelview, "GL_MODELVIEW"}, {gl::kProjection, "GL_PROJECTION"}, {gl::kTexture, "GL_TEXTURE"}};

}  // namespace gl_state_text

// The state drawing can set: enables and client arrays, texturing, blending, the current colour,
// matrix mode and the top and depth of each matrix stack, viewport and scissor box, depth and
// colour masks, face culling, unpack alignment, and the framebuffer binding when framebuffer
// objects exist.
inline GlState capture_gl_state()
{
    using namespace gl_state_text;
    const FixedFunction& gl = FixedFunction::current();
    GlState state;
    for (const NamedEnum& capability : kCapabilities)
        state.set(capability.name, on_off(gl.is_enabled(capability.value)));
    for (const NamedEnum& array : kClientArrays) state.set(array.name, on_off(gl.client_array(array.value).on));
    for (int i = 0; i < gl::kMaxLights; ++i)
        state.set("GL_LIGHT" + std::to_string(i), on_off(gl.is_enabled(gl::kLight0 + uint32_t(i))));
    for (int i = 0; i < gl::kMaxClipPlanes; ++i)
        state.set("GL_CLIP_PLANE" + std::to_string(i), on_off(gl.is_enabled(gl::kClipPlane0 + uint32_t(i))));

    state.set("GL_TEXTURE_BINDING_2D", std::to_string(gl.get_bound_texture()));
    state.set("GL_TEXTURE_ENV_MODE", enum_name(gl.get_tex_env_mode()));
    state.set("GL_BLEND_SRC", enum_name(gl.get_blend_source()));
    state.set("GL_BLEND_DST", enum_name(gl.get_blend_destination()));
    state.set("GL_DEPTH_FUNC", enum_name(gl.get_depth_func()));
    state.set("GL_DEPTH_WRITEMASK", on_off(gl.get_depth_mask()));
    std::array<int, 4> color_mask{};
    std::copy(gl.get_color_mask().begin(), gl.get_color_mask().end(), color_mask.begin());
    state.set("GL_COLOR_WRITEMASK", list(color_mask));
    state.set("GL_CULL_FACE_MODE", enum_name(gl.get_cull_face()));
    state.set("GL_CURRENT_COLOR", list(gl.get_color()));

    state.set("GL_MATRIX_MODE", enum_name(gl.get_matrix_mode()));
    for (const NamedEnum& matrix : kMatrices)
        state.set(std::string(matrix.name) + "_MATRIX", list(gl.get_matrix(matrix.value)));
    for (const NamedEnum& matrix : kMatrices)
        state.set(std::string(matrix.name) + "_STACK_DEPTH", std::to_string(gl.get_stack_depth(matrix.value)));

    state.set("GL_VIEWPORT", list(gl.get_viewport()));
    state.set("GL_SCISSOR_BOX", list(gl.get_scissor_box()));
    state.set("GL_UNPACK_ALIGNMENT", std::to_string(gl.get_unpack_alignment()));
    if (gl.has_framebuffer_objects())
        state.set("GL_FRAMEBUFFER_BINDING_OES", std::to_string(gl.get_bound_framebuffer()));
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
    constexpr NamedEnum kCached[] = {{gl::kBlend, "GL_BLEND"},
                                     {gl::kScissorTest, "GL_SCISSOR_TEST"},
                                     {gl::kTexture2D, "GL_TEXTURE_2D"},
                                     {gl::kDepthTest, "GL_DEPTH_TEST"}};
    for (const NamedEnum& capability : kCached)
        state.set(capability.name, on_off(device.is_cached_enabled(capability.value)));
    auto* viewport = dynamic_cast<GlViewport*>(device.query_interface(super_class::kViewport));
    if (!viewport) return state;

    // The renderer builds the recorded projection itself, on a pushed copy, so that it matches
    // bit for bit.
    FixedFunction& gl = FixedFunction::current();
    const std::array<float, 6>& p = viewport->get_projection();
    const uint32_t mode = gl.get_matrix_mode();
    gl.matrix_mode(gl::kProjection);
    gl.push_matrix();
    gl.load_identity();
    switch (viewport->get_projection_kind()) {
    case GlViewport::kPerspective: gl.frustum(p[0], p[1], p[2], p[3], p[4], p[5]); break;
    case GlViewport::kPixelOrtho:
        gl.ortho(0.0f, static_cast<float>(viewport->get_width()), 0.0f, static_cast<float>(viewport->get_height()),
                 p[4], p[5]);
        break;
    default: gl.ortho(p[0], p[1], p[2], p[3], p[4], p[5]); break;
    }
    state.set("GL_PROJECTION_MATRIX", list(gl.get_matrix(gl::kProjection)));
    gl.pop_matrix();
    gl.matrix_mode(mode);

    state.set("GL_MODELVIEW_MATRIX", list(kIdentityMatrix));
    state.set("GL_SCISSOR_BOX", list(viewport->get_scissor().data(), 4));
    return state;
}

}  // namespace lumivera::test
