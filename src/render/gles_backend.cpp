/*
 * Implements the FixedFunction seam over the GL ES calls that 1.1 and 2.0 share. Most state
 * setters call the FixedFunction base first, which keeps the record that SavedGlState reads back,
 * and then make the matching GL call, so the record and GL agree; clearing, depth range and
 * texture uploads go to GL alone. The constructor, which needs the context current, looks up the
 * framebuffer-object entry points once. Each framebuffer method then does nothing, or returns 0 or
 * false, unless all ten were found.
 */
#include "render/gles_backend.h"

#define EGL_NO_X11
#include <EGL/egl.h>
#include <GLES2/gl2.h>

#include <string>

namespace lumivera {

namespace {

// Builds the entry point's name from name and suffix and stores what EGL returns, which may be
// null. For example, "glBindFramebuffer" and "OES" give "glBindFramebufferOES", and an empty
// suffix gives the core name.
template <typename F>
void look_up(F& function, const char* name, const char* suffix)
{
    const std::string full = std::string(name) + suffix;
    function = reinterpret_cast<F>(eglGetProcAddress(full.c_str()));
}

}  // namespace

// One missing entry point is enough to treat framebuffer objects as absent, so the methods below
// never call through a null pointer.
bool GlesBackend::FramebufferFunctions::complete() const
{
    return gen_framebuffers && delete_framebuffers && bind_framebuffer && framebuffer_texture_2d &&
           framebuffer_renderbuffer && check_framebuffer_status && gen_renderbuffers && delete_renderbuffers &&
           bind_renderbuffer && renderbuffer_storage;
}

GlesBackend::GlesBackend(int width, int height, const char* framebuffer_suffix)
{
    reset_state(width, height);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_texture_size_);
    // GL ES 1.1 offers framebuffer objects only with the extension; 2.0 always.
    const bool extension = *framebuffer_suffix != '\0';
    // The extension is checked before its names are looked up, because eglGetProcAddress may
    // return a non-null pointer even for functions the context does not support.
    if (!extension || has_extension("GL_OES_framebuffer_object")) {
        look_up(framebuffers_.gen_framebuffers, "glGenFramebuffers", framebuffer_suffix);
        look_up(framebuffers_.delete_framebuffers, "glDeleteFramebuffers", framebuffer_suffix);
        look_up(framebuffers_.bind_framebuffer, "glBindFramebuffer", framebuffer_suffix);
        look_up(framebuffers_.framebuffer_texture_2d, "glFramebufferTexture2D", framebuffer_suffix);
        look_up(framebuffers_.framebuffer_renderbuffer, "glFramebufferRenderbuffer", framebuffer_suffix);
        look_up(framebuffers_.check_framebuffer_status, "glCheckFramebufferStatus", framebuffer_suffix);
        look_up(framebuffers_.gen_renderbuffers, "glGenRenderbuffers", framebuffer_suffix);
        look_up(framebuffers_.delete_renderbuffers, "glDeleteRenderbuffers", framebuffer_suffix);
        look_up(framebuffers_.bind_renderbuffer, "glBindRenderbuffer", framebuffer_suffix);
        look_up(framebuffers_.renderbuffer_storage, "glRenderbufferStorage", framebuffer_suffix);
    }
    if (framebuffers_.complete()) glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &max_renderbuffer_size_);
}

void GlesBackend::enable(uint32_t capability)
{
    FixedFunction::enable(capability);
    // On GL ES 2.0, fixed-function capabilities such as lighting or fog stay in the record only,
    // since glEnable would reject them as invalid enums.
    if (takes_capability(capability)) glEnable(capability);
}

void GlesBackend::disable(uint32_t capability)
{
    FixedFunction::disable(capability);
    if (takes_capability(capability)) glDisable(capability);
}

void GlesBackend::blend_func(uint32_t source, uint32_t destination)
{
    FixedFunction::blend_func(source, destination);
    glBlendFunc(source, destination);
}

void GlesBackend::depth_func(uint32_t function)
{
    FixedFunction::depth_func(function);
    glDepthFunc(function);
}

void GlesBackend::depth_mask(bool on)
{
    FixedFunction::depth_mask(on);
    glDepthMask(on ? GL_TRUE : GL_FALSE);
}

// There is no base call here or in clear_depth, clear_stencil and clear: these values are set in
// GL only.
void GlesBackend::depth_range(float z_near, float z_far)
{
    glDepthRangef(z_near, z_far);
}

void GlesBackend::cull_face(uint32_t face)
{
    FixedFunction::cull_face(face);
    glCullFace(face);
}

void GlesBackend::color_mask(bool r, bool g, bool b, bool a)
{
    FixedFunction::color_mask(r, g, b, a);
    glColorMask(r ? GL_TRUE : GL_FALSE, g ? GL_TRUE : GL_FALSE, b ? GL_TRUE : GL_FALSE, a ? GL_TRUE : GL_FALSE);
}

void GlesBackend::viewport(int x, int y, int width, int height)
{
    FixedFunction::viewport(x, y, width, height);
    glViewport(x, y, width, height);
}

void GlesBackend::scissor(int x, int y, int width, int height)
{
    FixedFunction::scissor(x, y, width, height);
    glScissor(x, y, width, height);
}

void GlesBackend::clear_color(float r, float g, float b, float a)
{
    FixedFunction::clear_color(r, g, b, a);
    glClearColor(r, g, b, a);
}

void GlesBackend::clear_depth(float depth)
{
    glClearDepthf(depth);
}

void GlesBackend::clear_stencil(int stencil)
{
    glClearStencil(stencil);
}

void GlesBackend::clear(uint32_t mask)
{
    glClear(mask);
}

uint32_t GlesBackend::gen_texture()
{
    GLuint name = 0;
    glGenTextures(1, &name);
    return name;
}

void GlesBackend::delete_texture(uint32_t name)
{
    FixedFunction::delete_texture(name);
    const GLuint names[] = {name};
    glDeleteTextures(1, names);
}

void GlesBackend::bind_texture(uint32_t name)
{
    FixedFunction::bind_texture(name);
    glBindTexture(GL_TEXTURE_2D, name);
}

void GlesBackend::tex_parameter(uint32_t name, int value)
{
    glTexParameteri(GL_TEXTURE_2D, name, value);
}

void GlesBackend::tex_image_2d(uint32_t format, int width, int height, const void* pixels)
{
    // The internal format is given as format itself, because GL ES requires the two to match; the
    // image is always level 0 and unsigned bytes. For example, kRgba at 64 x 64 reads 16384 bytes
    // from pixels.
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
}

void GlesBackend::tex_sub_image_2d(int x, int y, int width, int height, uint32_t format, const void* pixels)
{
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, format, GL_UNSIGNED_BYTE, pixels);
}

void GlesBackend::unpack_alignment(int alignment)
{
    FixedFunction::unpack_alignment(alignment);
    // The base records this too, since upload row lengths depend on it: an RGB row 3 pixels wide
    // is 9 bytes, padded to 12 at alignment 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

// Looks for name as a whole, space-separated word of the extension string. Searching
// "GL_OES_framebuffer" finds it inside "GL_OES_framebuffer_object", but the next character is '_',
// so the loop searches again from one past it. Returns false when there is no extension string or
// the name is empty.
bool GlesBackend::has_extension(std::string_view name) const
{
    const auto* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!all || name.empty()) return false;
    const std::string_view list(all);
    for (size_t at = list.find(name); at != std::string_view::npos; at = list.find(name, at + 1)) {
        const bool starts = at == 0 || list[at - 1] == ' ';
        const size_t end = at + name.size();
        if (starts && (end == list.size() || list[end] == ' ')) return true;
    }
    return false;
}

uint32_t GlesBackend::gen_framebuffer()
{
    unsigned name = 0;
    // Callers get 0 when framebuffer objects are absent; 0 is also GL's default framebuffer.
    if (framebuffers_.complete()) framebuffers_.gen_framebuffers(1, &name);
    return name;
}

void GlesBackend::delete_framebuffer(uint32_t name)
{
    FixedFunction::delete_framebuffer(name);
    // The base hears of the deletion whether or not GL does, and name 0 is never passed to GL.
    if (framebuffers_.complete() && name) framebuffers_.delete_framebuffers(1, &name);
}

void GlesBackend::bind_framebuffer(uint32_t name)
{
    // Returning before the base call keeps the record from naming a binding that GL never made.
    if (!framebuffers_.complete()) return;
    FixedFunction::bind_framebuffer(name);
    framebuffers_.bind_framebuffer(GL_FRAMEBUFFER, name);
}

uint32_t GlesBackend::gen_renderbuffer()
{
    unsigned name = 0;
    if (framebuffers_.complete()) framebuffers_.gen_renderbuffers(1, &name);
    return name;
}

void GlesBackend::delete_renderbuffer(uint32_t name)
{
    FixedFunction::delete_renderbuffer(name);
    if (framebuffers_.complete() && name) framebuffers_.delete_renderbuffers(1, &name);
}

void GlesBackend::bind_renderbuffer(uint32_t name)
{
    if (!framebuffers_.complete()) return;
    FixedFunction::bind_renderbuffer(name);
    framebuffers_.bind_renderbuffer(GL_RENDERBUFFER, name);
}

void GlesBackend::depth_renderbuffer_storage(int width, int height)
{
    // Allocates 16-bit depth storage for whichever renderbuffer is bound, so bind_renderbuffer has
    // to come first.
    if (framebuffers_.complete())
        framebuffers_.renderbuffer_storage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width, height);
}

bool GlesBackend::attach_to_framebuffer(uint32_t texture, uint32_t depth)
{
    // Attaches to the bound framebuffer: texture level 0 as colour attachment 0, and depth as the
    // depth renderbuffer. Returns true only when GL then reports the framebuffer complete.
    if (!framebuffers_.complete()) return false;
    framebuffers_.framebuffer_texture_2d(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    framebuffers_.framebuffer_renderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    return framebuffers_.check_framebuffer_status(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

bool GlesBackend::read_pixels(int x, int y, int width, int height, uint8_t* rgba)
{
    // Pack alignment 1 means rows are tightly packed, so rgba needs width x height x 4 bytes; for
    // example, 80 bytes for 10 x 2.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return glGetError() == GL_NO_ERROR;
}

void GlesBackend::finish()
{
    glFinish();
}

uint32_t GlesBackend::take_error()
{
    // An error the base recorded wins, but glGetError is called regardless, so GL's flag is
    // cleared either way.
    const uint32_t recorded = take_recorded_error();
    const GLenum error = glGetError();
    return recorded ? recorded : error;
}

}  // namespace lumivera
