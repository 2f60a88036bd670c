#pragma once

// Reads what an X window shows, for tests that drive the player in a real window.

// GoogleTest before Xlib, whose None macro would break its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

#include <cstdint>
#include <vector>

namespace lumivera::test {

// The window's pixels as RGB, top row first; empty when they cannot be read, as when the window
// closed after it was found (a player that reopens its window): Xlib's default error handler
// would end the test program there. libX11 is opened at run time so that the test programs need
// no X11 link of their own.
inline std::vector<uint8_t> grab_window(unsigned long window, int width, int height)
{
    std::vector<uint8_t> rgb;
    void* x11 = dlopen("libX11.so.6", RTLD_NOW);
    if (!x11) return rgb;
    auto open_display = reinterpret_cast<Display* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
    auto get_image =
        reinterpret_cast<XImage* (*)(Display*, Drawable, int, int, unsigned, unsigned, unsigned long, int)>(
            dlsym(x11, "XGetImage"));
    auto close_display = reinterpret_cast<int (*)(Display*)>(dlsym(x11, "XCloseDisplay"));
    auto set_error_handler = reinterpret_cast<XErrorHandler (*)(XErrorHandler)>(dlsym(x11, "XSetErrorHandler"));
    Display* display = open_display ? open_display(nullptr) : nullptr;
    if (!display || !get_image || !set_error_handler) return rgb;
    // XGetImage waits for its answer: a refusal reaches this handler and the call answers null.
    const XErrorHandler previous = set_error_handler(+[](Display*, XErrorEvent*) { return 0; });
    if (XImage* image = get_image(display, window, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap)) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const unsigned long pixel = image->f.get_pixel(image, x, y);
                rgb.push_back(uint8_t((pixel & image->red_mask) >> 16));
                rgb.push_back(uint8_t((pixel & image->green_mask) >> 8));
                rgb.push_back(uint8_t(pixel & image->blue_mask));
            }
        }
        image->f.destroy_image(image);
    }
    set_error_handler(previous);
    close_display(display);
    return rgb;
}

}  // namespace lumivera::test
