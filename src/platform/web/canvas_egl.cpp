// EGL in a browser, over WebGL: one module draws every player of a page, each into its own canvas.
// A window surface is the canvas of the player the page is calling for (Module.lumiveraCurrent,
// which the page sets before each call), and a context is a WebGL context on the canvas it is
// first made current with. Making a context current makes its WebGL context the one GL calls
// go to. Only what the GL device uses is here: window surfaces, GL ES 2.0, no pixel buffers.
#include "platform/egl_surface.h"

#include <EGL/egl.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5_webgl.h>

#include <cstdint>
#include <new>

namespace lumivera {

namespace {

// clang-format off
// Keeps the current player's canvas under a number while a surface names it; 0 when there is none.
EM_JS(int, claim_canvas, (), {
    var current = Module.lumiveraCurrent;
    if (!current || !current.canvas) return 0;
    Module.lumiveraCanvases = Module.lumiveraCanvases || {};
    Module.lumiveraCanvasCount = (Module.lumiveraCanvasCount || 0) + 1;
    Module.lumiveraCanvases[Module.lumiveraCanvasCount] = current.canvas;
    return Module.lumiveraCanvasCount;
});

EM_JS(void, release_canvas, (int canvas), {
    if (Module.lumiveraCanvases) delete Module.lumiveraCanvases[canvas];
});

EM_JS(int, canvas_size, (int canvas, int height), {
    var element = Module.lumiveraCanvases && Module.lumiveraCanvases[canvas];
    return element ? (height ? element.height : element.width) : 0;
});

// A WebGL 1 context on the canvas, with the attributes asked for (and no antialiasing, so that
// pictures are the desktop's); 0 when the browser refuses one.
EM_JS(int, canvas_context, (int canvas, int alpha, int depth, int stencil), {
    var element = Module.lumiveraCanvases && Module.lumiveraCanvases[canvas];
    if (!element) return 0;
    return GL.createContext(element, {alpha: !!alpha, depth: !!depth, stencil: !!stencil, antialias: false,
                                      majorVersion: 1, minorVersion: 0});
});
// clang-format on

// The one display a page has.
EGLDisplay page_display()
{
    return reinterpret_cast<EGLDisplay>(uintptr_t{1});
}

// A configuration is the buffers a context gets: bit 0 alpha, bit 1 depth, bit 2 stencil (plus
// bit 3, so that none is null).
enum ConfigBits : uintptr_t { kAlpha = 1, kDepth = 2, kStencil = 4, kConfig = 8 };

struct CanvasSurface {
    int canvas = 0;
};

struct CanvasContext {
    uintptr_t config = 0;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE webgl = 0;
};

struct Current {
    EGLSurface draw = EGL_NO_SURFACE;
    EGLSurface read = EGL_NO_SURFACE;
    EGLContext context = EGL_NO_CONTEXT;
};

// What is current on the page's one thread, as EGL keeps it per thread.
Current& current()
{
    static Current now;
    return now;
}

bool is_display(EGLDisplay display)
{
    return display == page_display();
}

}  // namespace

void* egl_display_for(const NativeSurface& native)
{
    if (native.kind != NativeSurface::kCanvas) return nullptr;
    return page_display();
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

using lumivera::CanvasContext;
using lumivera::CanvasSurface;

extern "C" {

EGLDisplay eglGetDisplay(EGLNativeDisplayType)
{
    return lumivera::page_display();
}

EGLBoolean eglInitialize(EGLDisplay display, EGLint* major, EGLint* minor)
{
    if (!lumivera::is_display(display)) return EGL_FALSE;
    if (major) *major = 1;
    if (minor) *minor = 4;
    return EGL_TRUE;
}

EGLBoolean eglTerminate(EGLDisplay display)
{
    return lumivera::is_display(display) ? EGL_TRUE : EGL_FALSE;
}

EGLBoolean eglReleaseThread()
{
    return EGL_TRUE;
}

EGLBoolean eglBindAPI(EGLenum api)
{
    return api == EGL_OPENGL_ES_API ? EGL_TRUE : EGL_FALSE;
}

// One configuration: window surfaces drawn with GL ES 2.0 (WebGL 1), with the buffers asked for.
EGLBoolean eglChooseConfig(EGLDisplay display, const EGLint* attributes, EGLConfig* configs, EGLint size, EGLint* count)
{
    if (!lumivera::is_display(display) || !count) return EGL_FALSE;
    uintptr_t config = lumivera::kConfig;
    bool possible = true;
    for (const EGLint* a = attributes; a && a[0] != EGL_NONE; a += 2) {
        if (a[0] == EGL_ALPHA_SIZE && a[1] > 0) config |= lumivera::kAlpha;
        if (a[0] == EGL_DEPTH_SIZE && a[1] > 0) config |= lumivera::kDepth;
        if (a[0] == EGL_STENCIL_SIZE && a[1] > 0) config |= lumivera::kStencil;
        if (a[0] == EGL_SURFACE_TYPE && (a[1] & ~EGL_WINDOW_BIT) != 0) possible = false;
        if (a[0] == EGL_RENDERABLE_TYPE && (a[1] & ~EGL_OPENGL_ES2_BIT) != 0) possible = false;
    }
    *count = possible ? 1 : 0;
    if (possible && configs && size > 0) configs[0] = reinterpret_cast<EGLConfig>(config);
    return EGL_TRUE;
}

EGLSurface eglCreateWindowSurface(EGLDisplay display, EGLConfig, EGLNativeWindowType, const EGLint*)
{
    if (!lumivera::is_display(display)) return EGL_NO_SURFACE;
    const int canvas = lumivera::claim_canvas();
    if (canvas == 0) return EGL_NO_SURFACE;
    auto* surface = new (std::nothrow) CanvasSurface{canvas};
    if (!surface) lumivera::release_canvas(canvas);
    return surface;
}

EGLBoolean eglDestroySurface(EGLDisplay display, EGLSurface surface)
{
    if (!lumivera::is_display(display) || !surface) return EGL_FALSE;
    lumivera::Current& now = lumivera::current();
    if (now.draw == surface || now.read == surface) now = {};
    auto* canvas = static_cast<CanvasSurface*>(surface);
    lumivera::release_canvas(canvas->canvas);
    delete canvas;
    return EGL_TRUE;
}

EGLBoolean eglQuerySurface(EGLDisplay display, EGLSurface surface, EGLint attribute, EGLint* value)
{
    if (!lumivera::is_display(display) || !surface || !value) return EGL_FALSE;
    if (attribute != EGL_WIDTH && attribute != EGL_HEIGHT) return EGL_FALSE;
    *value = lumivera::canvas_size(static_cast<CanvasSurface*>(surface)->canvas, attribute == EGL_HEIGHT ? 1 : 0);
    return EGL_TRUE;
}

EGLContext eglCreateContext(EGLDisplay display, EGLConfig config, EGLContext, const EGLint* attributes)
{
    if (!lumivera::is_display(display) || !config) return EGL_NO_CONTEXT;
    EGLint version = 1;
    for (const EGLint* a = attributes; a && a[0] != EGL_NONE; a += 2)
        if (a[0] == EGL_CONTEXT_CLIENT_VERSION) version = a[1];
    if (version != 2) return EGL_NO_CONTEXT;
    return new (std::nothrow) CanvasContext{reinterpret_cast<uintptr_t>(config)};
}

EGLBoolean eglDestroyContext(EGLDisplay display, EGLContext context)
{
    if (!lumivera::is_display(display) || !context) return EGL_FALSE;
    auto* canvas = static_cast<CanvasContext*>(context);
    if (lumivera::current().context == context) {
        emscripten_webgl_make_context_current(0);
        lumivera::current() = {};
    }
    if (canvas->webgl) emscripten_webgl_destroy_context(canvas->webgl);
    delete canvas;
    return EGL_TRUE;
}

// The WebGL context is made on the canvas the context is first made current with.
EGLBoolean eglMakeCurrent(EGLDisplay display, EGLSurface draw, EGLSurface read, EGLContext context)
{
    if (!lumivera::is_display(display)) return EGL_FALSE;
    if (!context) {
        emscripten_webgl_make_context_current(0);
        lumivera::current() = {};
        return EGL_TRUE;
    }
    if (!draw) return EGL_FALSE;
    auto* canvas = static_cast<CanvasContext*>(context);
    if (!canvas->webgl) {
        const uintptr_t config = canvas->config;
        canvas->webgl =
            lumivera::canvas_context(static_cast<CanvasSurface*>(draw)->canvas, (config & lumivera::kAlpha) ? 1 : 0,
                                     (config & lumivera::kDepth) ? 1 : 0, (config & lumivera::kStencil) ? 1 : 0);
        if (!canvas->webgl) return EGL_FALSE;
    }
    if (emscripten_webgl_make_context_current(canvas->webgl) != EMSCRIPTEN_RESULT_SUCCESS) return EGL_FALSE;
    lumivera::current() = {draw, read, context};
    return EGL_TRUE;
}

EGLContext eglGetCurrentContext()
{
    return lumivera::current().context;
}

EGLDisplay eglGetCurrentDisplay()
{
    return lumivera::current().context ? lumivera::page_display() : EGL_NO_DISPLAY;
}

EGLSurface eglGetCurrentSurface(EGLint which)
{
    return which == EGL_READ ? lumivera::current().read : lumivera::current().draw;
}

// WebGL shows what was drawn when the page's task ends.
EGLBoolean eglSwapBuffers(EGLDisplay display, EGLSurface surface)
{
    return lumivera::is_display(display) && surface ? EGL_TRUE : EGL_FALSE;
}

}  // extern "C"
