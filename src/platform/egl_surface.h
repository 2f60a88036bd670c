#pragma once

#include "platform/platform_window.h"

namespace lumivera {

// The EGL display and window surface of a window's NativeSurface: X11 or Mesa's surfaceless
// platform on a desktop (egl_surface.cpp), the page's canvas in a browser (web/). Untyped
// (EGLDisplay, EGLConfig, EGLSurface), so that callers need not include EGL's headers.
// Null when there is none.
void* egl_display_for(const NativeSurface& native);
void* egl_window_surface(void* display, void* config, const NativeSurface& native);
// A pixel buffer of that size, for a headless window (none in a browser).
void* egl_pixel_buffer(void* display, void* config, int width, int height);

}  // namespace lumivera
