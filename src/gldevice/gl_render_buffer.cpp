#include "gldevice/gl_render_buffer.h"
#include "core/class_ids.h"

#include "core/device_driver.h"
#include "gldevice/gl_framebuffer.h"
#include "gldevice/gl_viewport.h"
#include "gldevice/surface_budget.h"
#include "timeline/picture_importable.h"

#include <GLES/gl.h>
#include <GLES/glext.h>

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

// Texture, renderbuffer and framebuffer bindings and the clear colour, put back when the
// surface has been made: making one must not change what the frame draws with.
class SavedBindings {
public:
    SavedBindings()
    {
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture_);
        glGetIntegerv(GL_RENDERBUFFER_BINDING_OES, &renderbuffer_);
        glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &framebuffer_);
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clear_colour_.data());
        scissor_ = glIsEnabled(GL_SCISSOR_TEST) != GL_FALSE;
    }
    SavedBindings(const SavedBindings&) = delete;
    SavedBindings& operator=(const SavedBindings&) = delete;
    ~SavedBindings()
    {
        const GlFramebufferFunctions* gl = loaded_framebuffer_functions();
        glBindTexture(GL_TEXTURE_2D, GLuint(texture_));
        if (gl) {
            gl->bind_renderbuffer(GL_RENDERBUFFER_OES, GLuint(renderbuffer_));
            gl->bind_framebuffer(GL_FRAMEBUFFER_OES, GLuint(framebuffer_));
        }
        glClearColor(clear_colour_[0], clear_colour_[1], clear_colour_[2], clear_colour_[3]);
        if (scissor_) glEnable(GL_SCISSOR_TEST);
    }

private:
    GLint texture_ = 0;
    GLint renderbuffer_ = 0;
    GLint framebuffer_ = 0;
    std::array<GLfloat, 4> clear_colour_{};
    bool scissor_ = false;
};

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
    const GlFramebufferFunctions* gl = framebuffer_functions();
    if (!gl) return false;
    GLint max_texture = 0;
    GLint max_renderbuffer = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_texture);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE_OES, &max_renderbuffer);
    // Without non-power-of-two textures the picture takes the lower left part of a larger one.
    const bool any_size = has_gl_extension("GL_OES_texture_npot");
    const int texture_width = any_size ? width : next_power_of_two(width);
    const int texture_height = any_size ? height : next_power_of_two(height);
    if (texture_width > max_texture || texture_height > max_texture || texture_width > max_renderbuffer ||
        texture_height > max_renderbuffer)
        return false;
    // An RGBA texture and a 16-bit depth buffer.
    const uint64_t bytes = uint64_t(texture_width) * uint64_t(texture_height) * 6;
    if (budget_ && !budget_->reserve(bytes)) return false;
    budgeted_bytes_ = budget_ ? bytes : 0;

    const SavedBindings saved;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    texture_ = texture;
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, texture_width, texture_height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);

    GLuint depth = 0;
    gl->gen_renderbuffers(1, &depth);
    depth_ = depth;
    gl->bind_renderbuffer(GL_RENDERBUFFER_OES, depth);
    gl->renderbuffer_storage(GL_RENDERBUFFER_OES, GL_DEPTH_COMPONENT16_OES, texture_width, texture_height);

    GLuint framebuffer = 0;
    gl->gen_framebuffers(1, &framebuffer);
    framebuffer_ = framebuffer;
    gl->bind_framebuffer(GL_FRAMEBUFFER_OES, framebuffer);
    gl->framebuffer_texture_2d(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, texture, 0);
    gl->framebuffer_renderbuffer(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES, depth);
    if (gl->check_framebuffer_status(GL_FRAMEBUFFER_OES) != GL_FRAMEBUFFER_COMPLETE_OES) {
        delete_surface();
        return false;
    }
    // A buffer shown before anything was drawn into it is transparent black, not leftovers.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);

    texture_width_ = texture_width;
    texture_height_ = texture_height;
    rect_ = BBox2C({0.0f, 0.0f}, {float(width) / float(texture_width), float(height) / float(texture_height)});
    return true;
}

void GlRenderBuffer::delete_surface()
{
    // Names are only made while framebuffer functions exist.
    if (const GlFramebufferFunctions* gl = loaded_framebuffer_functions()) {
        if (framebuffer_) {
            const GLuint name = framebuffer_;
            // Deleting the bound framebuffer falls back to the window's, as it should.
            gl->delete_framebuffers(1, &name);
        }
        if (depth_) {
            const GLuint name = depth_;
            gl->delete_renderbuffers(1, &name);
        }
    }
    if (texture_) {
        const GLuint name = texture_;
        glDeleteTextures(1, &name);
    }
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
    glBindTexture(GL_TEXTURE_2D, texture_);
    // As pictures bind: clamped only when asked; smoothed only when asked.
    const GLint wrap = (flags & texture_bind::kClamp) ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    const GLint filter = (flags & texture_bind::kBilinear) ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
}

void GlRenderBuffer::activate()
{
    if (!framebuffer_ || get_state() != kStateDrawable) return;
    const GlFramebufferFunctions* gl = loaded_framebuffer_functions();
    if (!gl) return;
    gl->bind_framebuffer(GL_FRAMEBUFFER_OES, framebuffer_);
    glViewport(0, 0, viewport_->get_width(), viewport_->get_height());
    viewport_->apply();
}

}  // namespace lumivera
