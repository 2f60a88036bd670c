// EGL in a browser draws into the canvas the module was given; its display is the default one.
#include "platform/egl_surface.h"

#include <EGL/egl.h>

namespace lumivera {

void* egl_display_for(const NativeSurface& native)
{
    if (native.kind != NativeSurface::kCanvas) return nullptr;
    EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    return display == EGL_NO_DISPLAY ? nullptr : display;
}

void* egl_window_surface(void* display, void* config, const NativeSurface& native)
{
    if (native.kind != NativeSurface::kCanvas) return nullptr;
    EGLSurface surface = eglCreateWindowSurface(display, config, EGLNativeWindowType{}, nullptr);
    return surface == EGL_NO_SURFACE ? nullptr : surface;
}

void* egl_pixel_buffer(void*, void*, int, int)
{
    return nullptr;
}

}  // namespace lumivera
