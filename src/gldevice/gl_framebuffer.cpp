/*
 * Finds the GL_OES_framebuffer_object entry points of the current context through
 * eglGetProcAddress and keeps them in one file-level table. framebuffer_functions checks the
 * extension string on every call, but looks the pointers up only on its first call that finds the
 * extension. loaded_framebuffer_functions and bound_framebuffer read that table without asking the
 * context, so they answer null or 0 until framebuffer_functions has once run with the extension
 * present.
 */
#include "gldevice/gl_framebuffer.h"

#define EGL_NO_X11
#include <EGL/egl.h>

#include <string_view>

namespace lumivera {

namespace {

// Filled once and never refreshed: later calls reuse the pointers found under whichever context
// was current at the first lookup.
GlFramebufferFunctions g_functions;
bool g_looked_up = false;

template <typename F>
void look_up(F& function, const char* name)
{
    function = reinterpret_cast<F>(eglGetProcAddress(name));
}

}  // namespace

bool GlFramebufferFunctions::complete() const
{
    return gen_framebuffers && delete_framebuffers && bind_framebuffer && framebuffer_texture_2d &&
           framebuffer_renderbuffer && check_framebuffer_status && gen_renderbuffers && delete_renderbuffers &&
           bind_renderbuffer && renderbuffer_storage;
}

bool has_gl_extension(const char* name)
{
    const auto* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!all || !name || !*name) return false;
    const std::string_view list(all);
    const std::string_view wanted(name);
    // Only whole space-separated names count. In the list "GL_OES_foo_ext GL_OES_foo", looking for
    // "GL_OES_foo" first hits at 0, but the next character is '_', so the search goes on from at +
    // 1 and accepts the later match, which ends the string.
    for (size_t at = list.find(wanted); at != std::string_view::npos; at = list.find(wanted, at + 1)) {
        const bool starts = at == 0 || list[at - 1] == ' ';
        const size_t end = at + wanted.size();
        if (starts && (end == list.size() || list[end] == ' ')) return true;
    }
    return false;
}

const GlFramebufferFunctions* framebuffer_functions()
{
    if (!has_gl_extension("GL_OES_framebuffer_object")) return nullptr;
    if (!g_looked_up) {
        look_up(g_functions.gen_framebuffers, "glGenFramebuffersOES");
        look_up(g_functions.delete_framebuffers, "glDeleteFramebuffersOES");
        look_up(g_functions.bind_framebuffer, "glBindFramebufferOES");
        look_up(g_functions.framebuffer_texture_2d, "glFramebufferTexture2DOES");
        look_up(g_functions.framebuffer_renderbuffer, "glFramebufferRenderbufferOES");
        look_up(g_functions.check_framebuffer_status, "glCheckFramebufferStatusOES");
        look_up(g_functions.gen_renderbuffers, "glGenRenderbuffersOES");
        look_up(g_functions.delete_renderbuffers, "glDeleteRenderbuffersOES");
        look_up(g_functions.bind_renderbuffer, "glBindRenderbufferOES");
        look_up(g_functions.renderbuffer_storage, "glRenderbufferStorageOES");
        g_looked_up = true;
    }
    // A context that names the extension but lacks any one entry point gets null, just as one
    // without the extension does.
    return g_functions.complete() ? &g_functions : nullptr;
}

const GlFramebufferFunctions* loaded_framebuffer_functions()
{
    return g_looked_up && g_functions.complete() ? &g_functions : nullptr;
}

GLint bound_framebuffer()
{
    GLint name = 0;
    if (loaded_framebuffer_functions()) glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &name);
    return name;
}

}  // namespace lumivera
