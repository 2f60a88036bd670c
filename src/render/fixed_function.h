#pragma once

#include "math/gl_matrix.h"
#include "render/gl_enums.h"
#include "platform/renderer_kind.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace lumivera {

class CapabilityCache;

// The fixed-function GL subset every drawing in the player uses, behind one interface: the
// model-view, projection and texture matrices and their stacks; vertex, colour, normal and
// texture-coordinate arrays; one texture unit in modulate mode; blending, depth, culling and
// scissor; capabilities that are only ever switched off (lighting, fog, alpha test); textures
// and framebuffer objects.
//
// This base records the state and keeps the matrix stacks on the CPU, and draws nothing: it is
// what drawing talks to while no context is current, as GL calls without a context are ignored.
// The GL ES 1.1 backend passes each call on; the GL ES 2.0 backend draws with shaders. Queries
// answer from the record, so code that saves and restores state never waits on the driver.
class FixedFunction {
public:
    struct ClientArray {
        bool on = false;
        int size = 4;
        uint32_t type = gl::kFloat;
        int stride = 0;
        const void* pointer = nullptr;
    };

    FixedFunction();
    virtual ~FixedFunction() = default;
    FixedFunction(const FixedFunction&) = delete;
    FixedFunction& operator=(const FixedFunction&) = delete;

    // The backend of the context current on this thread, or a recording-only one without a
    // context. Set by the graphics device whenever it makes its context current, as EGL binds
    // the context itself: drawing code reaches GL through here exactly where it would reach GL.
    static FixedFunction& current();
    static void make_current(FixedFunction* backend);

    virtual RendererKind kind() const { return RendererKind::kNone; }

    // Capabilities: blend, scissor and depth tests, 2D texturing, culling; lighting, lights,
    // fog, alpha test, stencil test, logic op and clip planes are recorded (and switched off).
    virtual void enable(uint32_t capability);
    virtual void disable(uint32_t capability);
    bool is_enabled(uint32_t capability) const;
    // How drawing switches a capability: the four the device records (blending, the scissor
    // test, 2D texturing, the depth test) through its cache, so that popping a level puts them
    // back; any other straight. enable and disable are for code that restores GL behind the
    // record on purpose.
    void switch_on(uint32_t capability);
    void switch_off(uint32_t capability);
    // The record of the device whose context this is; without one every switch goes straight.
    void use_capability_cache(CapabilityCache* cache) { capability_cache_ = cache; }
    CapabilityCache* capability_cache() const { return capability_cache_; }

    // Client arrays (vertex, colour, normal, texture coordinates), read when a draw call comes.
    virtual void enable_client_state(uint32_t array);
    virtual void disable_client_state(uint32_t array);
    virtual void vertex_pointer(int size, uint32_t type, int stride, const void* pointer);
    virtual void color_pointer(int size, uint32_t type, int stride, const void* pointer);
    virtual void normal_pointer(uint32_t type, int stride, const void* pointer);
    virtual void tex_coord_pointer(int size, uint32_t type, int stride, const void* pointer);
    const ClientArray& client_array(uint32_t array) const;

    // Matrices of the current mode (model-view, projection or texture).
    virtual void matrix_mode(uint32_t mode);
    virtual void push_matrix();
    virtual void pop_matrix();
    virtual void load_identity();
    virtual void load_matrix(const GlMatrix& m);
    virtual void mult_matrix(const GlMatrix& m);
    virtual void translate(float x, float y, float z);
    virtual void scale(float x, float y, float z);
    virtual void rotate(float degrees, float x, float y, float z);
    virtual void ortho(float left, float right, float bottom, float top, float z_near, float z_far);
    virtual void frustum(float left, float right, float bottom, float top, float z_near, float z_far);
    uint32_t get_matrix_mode() const { return matrix_mode_; }
    virtual GlMatrix get_matrix(uint32_t mode) const;
    // How many matrices the stack of `mode` holds, as GL counts them: 1 with none pushed.
    virtual int get_stack_depth(uint32_t mode) const;

    // The current colour, used while no colour array is on.
    virtual void color(float r, float g, float b, float a);
    const std::array<float, 4>& get_color() const { return color_; }

    virtual void blend_func(uint32_t source, uint32_t destination);
    uint32_t get_blend_source() const { return blend_source_; }
    uint32_t get_blend_destination() const { return blend_destination_; }
    virtual void depth_func(uint32_t function);
    uint32_t get_depth_func() const { return depth_func_; }
    virtual void depth_mask(bool on);
    bool get_depth_mask() const { return depth_mask_; }
    virtual void depth_range(float z_near, float z_far);
    virtual void cull_face(uint32_t face);
    uint32_t get_cull_face() const { return cull_face_; }
    virtual void color_mask(bool r, bool g, bool b, bool a);
    const std::array<bool, 4>& get_color_mask() const { return color_mask_; }
    virtual void viewport(int x, int y, int width, int height);
    const std::array<int, 4>& get_viewport() const { return viewport_; }
    virtual void scissor(int x, int y, int width, int height);
    const std::array<int, 4>& get_scissor_box() const { return scissor_; }

    virtual void clear_color(float r, float g, float b, float a);
    const std::array<float, 4>& get_clear_color() const { return clear_color_; }
    virtual void clear_depth(float depth);
    virtual void clear_stencil(int stencil);
    virtual void clear(uint32_t mask);

    // Textures on the one texture unit, combined with the colour by modulation.
    virtual uint32_t gen_texture();
    virtual void delete_texture(uint32_t name);
    virtual void bind_texture(uint32_t name);
    uint32_t get_bound_texture() const { return bound_texture_; }
    virtual void tex_parameter(uint32_t name, int value);
    // The bound texture's filter (minifying and magnifying) and wrap (both directions).
    void texture_sampling(uint32_t filter, uint32_t wrap);
    virtual void tex_image_2d(uint32_t format, int width, int height, const void* pixels);
    virtual void tex_sub_image_2d(int x, int y, int width, int height, uint32_t format, const void* pixels);
    virtual void tex_env_mode(uint32_t mode);
    uint32_t get_tex_env_mode() const { return tex_env_mode_; }
    virtual void unpack_alignment(int alignment);
    int get_unpack_alignment() const { return unpack_alignment_; }
    virtual int max_texture_size() const { return 0; }
    virtual bool has_extension(std::string_view name) const;

    virtual void draw_arrays(uint32_t mode, int first, int count);
    // Unsigned-short indices.
    virtual void draw_elements(uint32_t mode, int count, const uint16_t* indices);

    // Framebuffer objects: a colour texture and a 16-bit depth renderbuffer.
    virtual bool has_framebuffer_objects() const { return false; }
    virtual int max_renderbuffer_size() const { return 0; }
    virtual uint32_t gen_framebuffer() { return 0; }
    virtual void delete_framebuffer(uint32_t name);
    virtual void bind_framebuffer(uint32_t name);
    uint32_t get_bound_framebuffer() const { return bound_framebuffer_; }
    virtual uint32_t gen_renderbuffer() { return 0; }
    virtual void delete_renderbuffer(uint32_t name);
    virtual void bind_renderbuffer(uint32_t name);
    uint32_t get_bound_renderbuffer() const { return bound_renderbuffer_; }
    virtual void depth_renderbuffer_storage(int width, int height);
    // Attaches the colour texture and the depth renderbuffer to the bound framebuffer; false
    // when it cannot be drawn into.
    virtual bool attach_to_framebuffer(uint32_t texture, uint32_t depth);

    // RGBA bytes of the rectangle, bottom row first, packed; false on a GL error.
    virtual bool read_pixels(int x, int y, int width, int height, uint8_t* rgba);
    virtual void finish() {}
    // The oldest GL error not yet taken (0 for none).
    virtual uint32_t take_error() { return 0; }

    // How many matrices each stack holds here and in the GL ES 2.0 backend, as Mesa's GL ES 1.1
    // offers. GL ES 1.1 itself promises only 16 model-view, 2 projection and 2 texture matrices.
    // A frame pushes the projection and model-view stacks once, and a scene drawn into a picture
    // once more per nesting level: such a level asks can_push first.
    static constexpr int kMaxStackDepth = 32;
    // How many matrices the stack of `mode` can hold.
    virtual int get_max_stack_depth(uint32_t /*mode*/) const { return kMaxStackDepth; }
    // Whether one more matrix fits on the stack of `mode`.
    bool can_push(uint32_t mode) const { return get_stack_depth(mode) < get_max_stack_depth(mode); }

protected:
    struct MatrixStack {
        std::array<GlMatrix, kMaxStackDepth> entries{};
        int depth = 0;
        GlMatrix& top() { return entries[size_t(depth)]; }
        const GlMatrix& top() const { return entries[size_t(depth)]; }
    };

    MatrixStack& stack(uint32_t mode);
    const MatrixStack& stack(uint32_t mode) const;
    MatrixStack& current_stack() { return stack(matrix_mode_); }
    // Takes the state GL has when a context is first made current on a surface of this size.
    void reset_state(int width, int height);
    ClientArray& array_record(uint32_t array);

    // A stack operation GL would refuse (overflow or underflow), recorded as GL records it.
    void record_error(uint32_t error);
    uint32_t take_recorded_error();

private:
    // Capabilities recorded by index; anything else is not recorded.
    static int capability_index(uint32_t capability);
    static constexpr int kCapabilities = 26;

    std::array<bool, kCapabilities> enabled_{};
    CapabilityCache* capability_cache_ = nullptr;
    std::array<ClientArray, 4> arrays_{};
    MatrixStack modelview_;
    MatrixStack projection_;
    MatrixStack texture_;
    uint32_t matrix_mode_ = gl::kModelview;
    std::array<float, 4> color_{1.0f, 1.0f, 1.0f, 1.0f};
    uint32_t blend_source_ = gl::kOne;
    uint32_t blend_destination_ = gl::kZero;
    uint32_t depth_func_ = gl::kLess;
    bool depth_mask_ = true;
    uint32_t cull_face_ = gl::kBack;
    std::array<bool, 4> color_mask_{true, true, true, true};
    std::array<int, 4> viewport_{};
    std::array<int, 4> scissor_{};
    std::array<float, 4> clear_color_{};
    uint32_t bound_texture_ = 0;
    uint32_t tex_env_mode_ = gl::kModulate;
    int unpack_alignment_ = 4;
    uint32_t bound_framebuffer_ = 0;
    uint32_t bound_renderbuffer_ = 0;
    uint32_t recorded_error_ = 0;
};

}  // namespace lumivera
