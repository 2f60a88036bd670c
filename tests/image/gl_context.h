#pragma once

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES/gl.h>

#include <cstdint>
#include <string>
#include <vector>

namespace lumivera::testing {

// A headless GL ES 1.x context on Mesa's surfaceless platform with a pbuffer, current on the
// calling thread for the lifetime of the object. Tests read pixels back from it.
class HeadlessGlContext {
public:
    HeadlessGlContext(int width, int height);
    ~HeadlessGlContext();
    HeadlessGlContext(const HeadlessGlContext&) = delete;
    HeadlessGlContext& operator=(const HeadlessGlContext&) = delete;

    bool ok() const { return context_ != EGL_NO_CONTEXT; }
    const std::string& error() const { return error_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // RGBA of the pixel at (x, y), y counted from the bottom row.
    std::vector<uint8_t> pixel(int x, int y) const;

private:
    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLSurface surface_ = EGL_NO_SURFACE;
    EGLContext context_ = EGL_NO_CONTEXT;
    int width_;
    int height_;
    std::string error_;
};

}  // namespace lumivera::testing
