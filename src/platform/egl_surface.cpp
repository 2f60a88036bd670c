/*
 * Picks the EGL display for a window's native surface, then makes either a window surface or a
 * pixel buffer on it. EGL's no-display and no-surface values come back as null.
 */
#include "platform/egl_surface.h"

#define EGL_NO_X11
#include <EGL/egl.h>
#include <EGL/eglext.h>

namespace lumivera {

void* egl_display_for(const NativeSurface& native)
{
    EGLDisplay display = EGL_NO_DISPLAY;
    // Any other kind of surface leaves EGL_NO_DISPLAY, so the result is null.
    if (native.kind == NativeSurface::kSurfaceless)
        display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    else if (native.kind == NativeSurface::kX11)
        display = eglGetPlatformDisplay(EGL_PLATFORM_X11_KHR, native.display, nullptr);
    return display == EGL_NO_DISPLAY ? nullptr : display;
}

void* egl_window_surface(void* display, void* config, const NativeSurface& native)
{
    // Only an X11 window gets a window surface; a surfaceless display gets none here.
    if (native.kind != NativeSurface::kX11) return nullptr;
    // The platform call takes a pointer to the X11 window handle, so the id is copied to a local
    // first.
    unsigned long x11_window = native.window;
    EGLSurface surface = eglCreatePlatformWindowSurface(display, config, &x11_window, nullptr);
    return surface == EGL_NO_SURFACE ? nullptr : surface;
}

void* egl_pixel_buffer(void* display, void* config, int width, int height)
{
    const EGLint attributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, attributes);
    return surface == EGL_NO_SURFACE ? nullptr : surface;
}

}  // namespace lumivera
