/*
 * Sets up and tears down a headless GL ES 1.x context. The constructor takes Mesa's surfaceless
 * EGL display, chooses a config with 8-bit RGBA and 16-bit depth for pbuffers, creates a pbuffer
 * of the requested size and a version 1 context, and makes them current. At the first failure it
 * stores a message in error_ and returns, and ok() is false whenever context_ is not set. The
 * destructor releases the context and surface, and pixel reads back a single pixel.
 */
#include "gl_context.h"

namespace lumivera::testing {

HeadlessGlContext::HeadlessGlContext(int width, int height) : width_(width), height_(height)
{
    // If the extension entry point is missing, display_ stays EGL_NO_DISPLAY and the check below
    // reports the failure.
    auto get_platform_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (get_platform_display)
        display_ = get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, nullptr, nullptr)) {
        error_ = "no surfaceless EGL display";
        // Resetting display_ makes the destructor return at once instead of using a display that
        // failed to initialise.
        display_ = EGL_NO_DISPLAY;
        return;
    }
    const EGLint config_attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                        EGL_OPENGL_ES_BIT, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8,
                                        EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8, EGL_DEPTH_SIZE, 16,
                                        EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // Only one config is asked for; a count under 1 means none matched.
    if (!eglChooseConfig(display_, config_attributes, &config, 1, &count) || count < 1) {
        error_ = "no EGL config for GL ES 1.x pbuffers";
        return;
    }
    const EGLint surface_attributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    surface_ = eglCreatePbufferSurface(display_, config, surface_attributes);
    // The GL ES API is bound before eglCreateContext, which creates a context for the bound API.
    // EGL_CONTEXT_CLIENT_VERSION 1 then selects ES 1.x.
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint context_attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
    context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, context_attributes);
    if (surface_ == EGL_NO_SURFACE || context_ == EGL_NO_CONTEXT ||
        !eglMakeCurrent(display_, surface_, surface_, context_)) {
        error_ = "cannot make a GL ES 1.x pbuffer context current";
        // The context is destroyed and reset so that ok() reports false; the surface is left for
        // the destructor.
        if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
        context_ = EGL_NO_CONTEXT;
        return;
    }
    // The GL viewport starts out covering the whole pbuffer.
    glViewport(0, 0, width, height);
}

HeadlessGlContext::~HeadlessGlContext()
{
    if (display_ == EGL_NO_DISPLAY) return;
    // The context is made not current before it and its surface are destroyed.
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
    if (surface_ != EGL_NO_SURFACE) eglDestroySurface(display_, surface_);
    // The display stays initialised: terminating it unloads Mesa's driver, whose remaining
    // allocations would then show up as leaks of an unknown module.
    eglReleaseThread();
}

std::vector<uint8_t> HeadlessGlContext::pixel(int x, int y) const
{
    // The buffer starts as zeros, so the result is 0, 0, 0, 0 if glReadPixels writes nothing.
    std::vector<uint8_t> rgba(4, 0);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

}  // namespace lumivera::testing
