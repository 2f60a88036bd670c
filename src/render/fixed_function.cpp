/*
 * Holds the recording base behind every backend: each setter stores its arguments so queries can
 * answer from memory, the three matrix stacks are kept and multiplied on the CPU, and refused
 * stack or projection calls record a GL error code that take_recorded_error hands out once.
 * Texture, framebuffer, clear and draw calls store at most a binding and otherwise do nothing
 * here, so subclasses override them to reach GL. A thread-local pointer selects the backend that
 * current() returns; until make_current sets it, a per-thread instance of this base absorbs the
 * calls.
 */
#include "render/fixed_function.h"

#include "render/capability_cache.h"

namespace lumivera {

namespace {

// The backend bound with the context on this thread; like the context itself, one per thread.
thread_local FixedFunction* t_current = nullptr;

// Function-local thread_local, so each thread gets its own recording-only instance, built on first
// use, and state recorded without a context on one thread never shows on another.
FixedFunction& no_context()
{
    thread_local FixedFunction recording_only;
    return recording_only;
}

// Vertex, colour and normal arrays get slots 0 to 2; every other name, the texture-coordinate
// array included, shares slot 3.
size_t array_index(uint32_t array)
{
    switch (array) {
    case gl::kVertexArray: return 0;
    case gl::kColorArray: return 1;
    case gl::kNormalArray: return 2;
    default: return 3;
    }
}

}  // namespace

// A surface of 0 by 0, so viewport and scissor start as empty boxes.
FixedFunction::FixedFunction()
{
    reset_state(0, 0);
}

FixedFunction& FixedFunction::current()
{
    return t_current ? *t_current : no_context();
}

void FixedFunction::make_current(FixedFunction* backend)
{
    t_current = backend;
}

// Index layout: the ten named capabilities take 0 to 9, lights follow from 10, then clip planes;
// e.g. kLight0 + 2 maps to 12. The lower-bound checks come first, so the unsigned subtraction
// cannot wrap.
int FixedFunction::capability_index(uint32_t capability)
{
    switch (capability) {
    case gl::kBlend: return 0;
    case gl::kScissorTest: return 1;
    case gl::kTexture2D: return 2;
    case gl::kDepthTest: return 3;
    case gl::kCullFace: return 4;
    case gl::kLighting: return 5;
    case gl::kFog: return 6;
    case gl::kAlphaTest: return 7;
    case gl::kStencilTest: return 8;
    case gl::kColorLogicOp: return 9;
    default: break;
    }
    if (capability >= gl::kLight0 && capability < gl::kLight0 + gl::kMaxLights)
        return 10 + int(capability - gl::kLight0);
    if (capability >= gl::kClipPlane0 && capability < gl::kClipPlane0 + gl::kMaxClipPlanes)
        return 10 + gl::kMaxLights + int(capability - gl::kClipPlane0);
    return -1;
}

// Capabilities without an index are dropped silently, with no error recorded.
void FixedFunction::enable(uint32_t capability)
{
    if (int i = capability_index(capability); i >= 0) enabled_[size_t(i)] = true;
}

void FixedFunction::disable(uint32_t capability)
{
    if (int i = capability_index(capability); i >= 0) enabled_[size_t(i)] = false;
}

// The cache decides which capabilities it records; without a cache, or for any it does not record,
// this falls back to enable.
void FixedFunction::switch_on(uint32_t capability)
{
    if (capability_cache_ && CapabilityCache::records(capability))
        capability_cache_->enable(capability);
    else
        enable(capability);
}

void FixedFunction::switch_off(uint32_t capability)
{
    if (capability_cache_ && CapabilityCache::records(capability))
        capability_cache_->disable(capability);
    else
        disable(capability);
}

// An unrecorded capability always reads as off.
bool FixedFunction::is_enabled(uint32_t capability) const
{
    const int i = capability_index(capability);
    return i >= 0 && enabled_[size_t(i)];
}

FixedFunction::ClientArray& FixedFunction::array_record(uint32_t array)
{
    return arrays_[array_index(array)];
}

const FixedFunction::ClientArray& FixedFunction::client_array(uint32_t array) const
{
    return arrays_[array_index(array)];
}

void FixedFunction::enable_client_state(uint32_t array)
{
    array_record(array).on = true;
}

void FixedFunction::disable_client_state(uint32_t array)
{
    array_record(array).on = false;
}

// Keeps the array's on flag, so enable_client_state and the pointer call may come in either order.
void FixedFunction::vertex_pointer(int size, uint32_t type, int stride, const void* pointer)
{
    array_record(gl::kVertexArray) = {array_record(gl::kVertexArray).on, size, type, stride, pointer};
}

void FixedFunction::color_pointer(int size, uint32_t type, int stride, const void* pointer)
{
    array_record(gl::kColorArray) = {array_record(gl::kColorArray).on, size, type, stride, pointer};
}

void FixedFunction::normal_pointer(uint32_t type, int stride, const void* pointer)
{
    // Normals always have three components.
    array_record(gl::kNormalArray) = {array_record(gl::kNormalArray).on, 3, type, stride, pointer};
}

void FixedFunction::tex_coord_pointer(int size, uint32_t type, int stride, const void* pointer)
{
    array_record(gl::kTextureCoordArray) = {array_record(gl::kTextureCoordArray).on, size, type, stride, pointer};
}

FixedFunction::MatrixStack& FixedFunction::stack(uint32_t mode)
{
    if (mode == gl::kProjection) return projection_;
    if (mode == gl::kTexture) return texture_;
    return modelview_;
}

const FixedFunction::MatrixStack& FixedFunction::stack(uint32_t mode) const
{
    if (mode == gl::kProjection) return projection_;
    if (mode == gl::kTexture) return texture_;
    return modelview_;
}

void FixedFunction::matrix_mode(uint32_t mode)
{
    // Any other mode is ignored without recording an error, and the old mode stays.
    if (mode == gl::kModelview || mode == gl::kProjection || mode == gl::kTexture) matrix_mode_ = mode;
}

void FixedFunction::push_matrix()
{
    // depth is the index of the top entry, so the stack holds depth + 1 matrices; at depth 31 the
    // check sees 32 >= 32 and refuses, capping the stack at kMaxStackDepth matrices.
    MatrixStack& s = current_stack();
    if (s.depth + 1 >= kMaxStackDepth) {
        record_error(gl::kStackOverflow);
        return;
    }
    // The copy comes before the increment, so the new top starts equal to the old one.
    s.entries[size_t(s.depth + 1)] = s.top();
    ++s.depth;
}

void FixedFunction::pop_matrix()
{
    MatrixStack& s = current_stack();
    // Depth 0 leaves only the base matrix. A pop just lowers the index; the abandoned entry stays
    // until the next push overwrites it.
    if (s.depth == 0) {
        record_error(gl::kStackUnderflow);
        return;
    }
    --s.depth;
}

void FixedFunction::load_identity()
{
    current_stack().top() = kIdentityMatrix;
}

void FixedFunction::load_matrix(const GlMatrix& m)
{
    current_stack().top() = m;
}

void FixedFunction::mult_matrix(const GlMatrix& m)
{
    multiply_matrix(current_stack().top(), m);
}

void FixedFunction::translate(float x, float y, float z)
{
    translate_matrix(current_stack().top(), x, y, z);
}

void FixedFunction::scale(float x, float y, float z)
{
    scale_matrix(current_stack().top(), x, y, z);
}

void FixedFunction::rotate(float degrees, float x, float y, float z)
{
    rotate_matrix(current_stack().top(), degrees, x, y, z);
}

void FixedFunction::ortho(float left, float right, float bottom, float top, float z_near, float z_far)
{
    // A zero-width, zero-height or zero-depth box would divide by zero, so it is refused and the
    // top matrix stays as it was.
    if (left == right || bottom == top || z_near == z_far) {
        record_error(gl::kInvalidValue);
        return;
    }
    ortho_matrix(current_stack().top(), left, right, bottom, top, z_near, z_far);
}

void FixedFunction::frustum(float left, float right, float bottom, float top, float z_near, float z_far)
{
    // A perspective projection also needs both near and far strictly positive.
    if (left == right || bottom == top || z_near == z_far || z_near <= 0.0f || z_far <= 0.0f) {
        record_error(gl::kInvalidValue);
        return;
    }
    frustum_matrix(current_stack().top(), left, right, bottom, top, z_near, z_far);
}

GlMatrix FixedFunction::get_matrix(uint32_t mode) const
{
    return stack(mode).top();
}

int FixedFunction::get_stack_depth(uint32_t mode) const
{
    // Converts the index to GL's count, e.g. depth 0 reports 1.
    return stack(mode).depth + 1;
}

void FixedFunction::color(float r, float g, float b, float a)
{
    color_ = {r, g, b, a};
}

void FixedFunction::blend_func(uint32_t source, uint32_t destination)
{
    blend_source_ = source;
    blend_destination_ = destination;
}

void FixedFunction::depth_func(uint32_t function)
{
    depth_func_ = function;
}

void FixedFunction::depth_mask(bool on)
{
    depth_mask_ = on;
}

void FixedFunction::depth_range(float, float) {}

void FixedFunction::cull_face(uint32_t face)
{
    cull_face_ = face;
}

void FixedFunction::color_mask(bool r, bool g, bool b, bool a)
{
    color_mask_ = {r, g, b, a};
}

void FixedFunction::viewport(int x, int y, int width, int height)
{
    // Negative sizes are ignored without an error and keep the previous box; the scissor below
    // does the same.
    if (width < 0 || height < 0) return;
    viewport_ = {x, y, width, height};
}

void FixedFunction::scissor(int x, int y, int width, int height)
{
    if (width < 0 || height < 0) return;
    scissor_ = {x, y, width, height};
}

void FixedFunction::clear_color(float r, float g, float b, float a)
{
    // Each component is clamped to [0, 1], e.g. 1.5 becomes 1.0 and -0.2 becomes 0.0.
    auto clamp = [](float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); };
    clear_color_ = {clamp(r), clamp(g), clamp(b), clamp(a)};
}

void FixedFunction::clear_depth(float) {}
void FixedFunction::clear_stencil(int) {}
void FixedFunction::clear(uint32_t) {}

uint32_t FixedFunction::gen_texture()
{
    // This base makes no texture names; 0 is what subclasses replace.
    return 0;
}

void FixedFunction::delete_texture(uint32_t name)
{
    // Deleting name 0 never unbinds; deleting the bound name drops the binding back to 0.
    if (name != 0 && bound_texture_ == name) bound_texture_ = 0;
}

void FixedFunction::bind_texture(uint32_t name)
{
    bound_texture_ = name;
}

void FixedFunction::tex_parameter(uint32_t, int) {}

void FixedFunction::texture_sampling(uint32_t filter, uint32_t wrap)
{
    // Goes through the virtual tex_parameter, so a backend sees four separate parameter calls for
    // the bound texture.
    tex_parameter(gl::kTextureMinFilter, int(filter));
    tex_parameter(gl::kTextureMagFilter, int(filter));
    tex_parameter(gl::kTextureWrapS, int(wrap));
    tex_parameter(gl::kTextureWrapT, int(wrap));
}
void FixedFunction::tex_image_2d(uint32_t, int, int, const void*) {}
void FixedFunction::tex_sub_image_2d(int, int, int, int, uint32_t, const void*) {}

void FixedFunction::tex_env_mode(uint32_t mode)
{
    tex_env_mode_ = mode;
}

void FixedFunction::unpack_alignment(int alignment)
{
    // Alignments other than 1, 2, 4 and 8 are ignored and the previous one stays.
    if (alignment == 1 || alignment == 2 || alignment == 4 || alignment == 8) unpack_alignment_ = alignment;
}

bool FixedFunction::has_extension(std::string_view) const
{
    return false;
}

void FixedFunction::draw_arrays(uint32_t, int, int) {}
void FixedFunction::draw_elements(uint32_t, int, const uint16_t*) {}

void FixedFunction::delete_framebuffer(uint32_t name)
{
    // Deleting the bound framebuffer falls back to the window's.
    if (name != 0 && bound_framebuffer_ == name) bound_framebuffer_ = 0;
}

void FixedFunction::bind_framebuffer(uint32_t name)
{
    bound_framebuffer_ = name;
}

void FixedFunction::delete_renderbuffer(uint32_t name)
{
    if (name != 0 && bound_renderbuffer_ == name) bound_renderbuffer_ = 0;
}

void FixedFunction::bind_renderbuffer(uint32_t name)
{
    bound_renderbuffer_ = name;
}

void FixedFunction::depth_renderbuffer_storage(int, int) {}

bool FixedFunction::attach_to_framebuffer(uint32_t, uint32_t)
{
    return false;
}

bool FixedFunction::read_pixels(int, int, int, int, uint8_t*)
{
    return false;
}

// The capability cache pointer is left as it is. Stack entries above depth 0 are not cleared,
// since a push copies over them before they are read.
void FixedFunction::reset_state(int width, int height)
{
    enabled_ = {};
    arrays_ = {};
    for (MatrixStack* s : {&modelview_, &projection_, &texture_}) {
        s->depth = 0;
        s->top() = kIdentityMatrix;
    }
    matrix_mode_ = gl::kModelview;
    color_ = {1.0f, 1.0f, 1.0f, 1.0f};
    blend_source_ = gl::kOne;
    blend_destination_ = gl::kZero;
    depth_func_ = gl::kLess;
    depth_mask_ = true;
    cull_face_ = gl::kBack;
    color_mask_ = {true, true, true, true};
    viewport_ = {0, 0, width, height};
    scissor_ = {0, 0, width, height};
    clear_color_ = {};
    bound_texture_ = 0;
    tex_env_mode_ = gl::kModulate;
    unpack_alignment_ = 4;
    bound_framebuffer_ = 0;
    bound_renderbuffer_ = 0;
    recorded_error_ = 0;
}

void FixedFunction::record_error(uint32_t error)
{
    // Only the first error is kept until it is taken; later ones are dropped, e.g. an overflow
    // after an underflow still reports the underflow.
    if (recorded_error_ == 0) recorded_error_ = error;
}

uint32_t FixedFunction::take_recorded_error()
{
    // Reading clears the record, so each error is reported once and a second call returns 0.
    const uint32_t error = recorded_error_;
    recorded_error_ = 0;
    return error;
}

}  // namespace lumivera
