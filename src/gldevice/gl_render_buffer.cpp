#include "gldevice/gl_render_buffer.h"
#include "core/class_ids.h"

#include "core/device_driver.h"
#include "gldevice/gl_viewport.h"
#include "gldevice/surface_budget.h"
#include "timeline/picture_importable.h"

#include "render/fixed_function.h"
#include "render/saved_gl_state.h"

#include <array>
#include <new>

namespace lumivera {

namespace {

int next_power_of_two(int value)
{
    int result = 1;
    while (result < value && result < (1 << 30)) result <<= 1;
    return result;
}

// Making a surface must not change what the frame draws with: the bindings, the clear colour
// and the scissor test come back afterwards.
constexpr uint32_t kSurfaceSetUpState =
    SavedGlState::kDrawState | SavedGlState::kFramebuffer | SavedGlState::kClearColour;
constexpr std::array<uint32_t, 1> kScissorTest{gl::kScissorTest};

}  // namespace

GlRenderBuffer::GlRenderBuffer(DeviceDriverC* device, SurfaceBudget* budget) : device_(device), budget_(budget)
{
    set_state(kStateNoSurface);
    if (device) viewport_.reset(new (std::nothrow) GlViewport(device));
}

GlRenderBuffer::~GlRenderBuffer()
{
    // A target that goes away must not stay the device's target.
    if (device_ && device_->get_render_target() == this) device_->set_render_target(nullptr);
    delete_surface();
}

ObjectC* GlRenderBuffer::create()
{
    return new (std::nothrow) GlRenderBuffer();
}

ObjectC* GlRenderBuffer::query_interface(ClassId id)
{
    if (id == super_class::kViewport) return viewport_.get();
    return nullptr;
}

bool GlRenderBuffer::notify_resize(int kind, int width, int height)
{
    (void)kind;
    delete_surface();
    set_state(kStateNoSurface);
    if (make_surface(width, height)) {
        set_state(kStateDrawable);
        const BBox2C picture({0.0f, 0.0f}, {float(width), float(height)});
        viewport_->set_viewport(0, 0, width, height);
        viewport_->set_layout(picture);
        viewport_->set_visible_rect(picture);
    }
    return true;
}

bool GlRenderBuffer::make_surface(int width, int height)
{
    if (!device_ || !viewport_ || width <= 0 || height <= 0) return false;
    FixedFunction& gl = FixedFunction::current();
    if (!gl.has_framebuffer_objects()) return false;
    const int max_texture = gl.max_texture_size();
    const int max_renderbuffer = gl.max_renderbuffer_size();
    // Without non-power-of-two textures the picture takes the lower left part of a larger one.
    const bool any_size = gl.has_extension("GL_OES_texture_npot");
    const int texture_width = any_size ? width : next_power_of_two(width);
    const int texture_height = any_size ? height : next_power_of_two(height);
    if (texture_width > max_texture || texture_height > max_texture || texture_width > max_renderbuffer ||
        texture_height > max_renderbuffer)
        return false;
    // An RGBA texture and a 16-bit depth buffer.
    const uint64_t bytes = uint64_t(texture_width) * uint64_t(texture_height) * 6;
    if (budget_ && !budget_->reserve(bytes)) return false;
    budgeted_bytes_ = budget_ ? bytes : 0;

    const SavedGlState saved(kSurfaceSetUpState, kScissorTest);
    texture_ = gl.gen_texture();
    gl.bind_texture(texture_);
    gl.texture_sampling(gl::kLinear, gl::kClampToEdge);
    gl.tex_image_2d(gl::kRgba, texture_width, texture_height, nullptr);

    depth_ = gl.gen_renderbuffer();
    gl.bind_renderbuffer(depth_);
    gl.depth_renderbuffer_storage(texture_width, texture_height);

    framebuffer_ = gl.gen_framebuffer();
    gl.bind_framebuffer(framebuffer_);
    if (!gl.attach_to_framebuffer(texture_, depth_)) {
        delete_surface();
        return false;
    }
    // A buffer shown before anything was drawn into it is transparent black, not leftovers.
    gl.disable(gl::kScissorTest);
    gl.clear_color(0.0f, 0.0f, 0.0f, 0.0f);
    gl.clear(gl::kColorBufferBit);

    texture_width_ = texture_width;
    texture_height_ = texture_height;
    rect_ = BBox2C({0.0f, 0.0f}, {float(width) / float(texture_width), float(height) / float(texture_height)});
    return true;
}

void GlRenderBuffer::delete_surface()
{
    FixedFunction& gl = FixedFunction::current();
    // Deleting the bound framebuffer falls back to the window's, as it should.
    if (framebuffer_) gl.delete_framebuffer(framebuffer_);
    if (depth_) gl.delete_renderbuffer(depth_);
    if (texture_) gl.delete_texture(texture_);
    framebuffer_ = texture_ = depth_ = 0;
    if (budget_) budget_->release(budgeted_bytes_);
    budgeted_bytes_ = 0;
    texture_width_ = texture_height_ = 0;
    rect_ = BBox2C();
}

void GlRenderBuffer::bind_texture(DeviceDriverC* device, int32_t time, uint32_t flags)
{
    (void)time;
    if (device) (void)device->get_class_id();
    if (!texture_ || get_state() != kStateDrawable) return;
    FixedFunction& gl = FixedFunction::current();
    gl.bind_texture(texture_);
    // As pictures bind: clamped only when asked; smoothed only when asked.
    const uint32_t wrap = (flags & texture_bind::kClamp) ? gl::kClampToEdge : gl::kRepeat;
    const uint32_t filter = (flags & texture_bind::kBilinear) ? gl::kLinear : gl::kNearest;
    gl.texture_sampling(filter, wrap);
}

void GlRenderBuffer::activate()
{
    if (!framebuffer_ || get_state() != kStateDrawable) return;
    FixedFunction& gl = FixedFunction::current();
    gl.bind_framebuffer(framebuffer_);
    gl.viewport(0, 0, viewport_->get_width(), viewport_->get_height());
    viewport_->apply();
}

}  // namespace lumivera
