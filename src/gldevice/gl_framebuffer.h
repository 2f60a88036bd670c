#pragma once

#include <GLES/gl.h>
#include <GLES/glext.h>

namespace lumivera {

// The framebuffer-object entry points of GL_OES_framebuffer_object, looked up through EGL once
// they are first asked for. GLES 1.x exports them only as an extension.
struct GlFramebufferFunctions {
    PFNGLGENFRAMEBUFFERSOESPROC gen_framebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSOESPROC delete_framebuffers = nullptr;
    PFNGLBINDFRAMEBUFFEROESPROC bind_framebuffer = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DOESPROC framebuffer_texture_2d = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFEROESPROC framebuffer_renderbuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSOESPROC check_framebuffer_status = nullptr;
    PFNGLGENRENDERBUFFERSOESPROC gen_renderbuffers = nullptr;
    PFNGLDELETERENDERBUFFERSOESPROC delete_renderbuffers = nullptr;
    PFNGLBINDRENDERBUFFEROESPROC bind_renderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEOESPROC renderbuffer_storage = nullptr;

    bool complete() const;
};

// The entry points when the current context offers framebuffer objects, else null.
const GlFramebufferFunctions* framebuffer_functions();

// The entry points if an earlier call found them, without asking the context: null while no
// framebuffer object was ever made, so that drawing to the window costs nothing extra.
const GlFramebufferFunctions* loaded_framebuffer_functions();

// Whether the current context's extension string names `name` exactly.
bool has_gl_extension(const char* name);

// The framebuffer bound now (0 for the window's), or 0 without framebuffer objects.
GLint bound_framebuffer();

}  // namespace lumivera
