// The window in a browser: the canvas of the player the page calls for (Module.lumiveraCurrent).
// The page hands in keys and sizes (web/); EGL draws into that canvas (canvas_egl.cpp).
#include "platform/platform_window.h"
#include "platform/screen_saver.h"

#include <emscripten/emscripten.h>

#include <new>

namespace lumivera {

namespace {

// clang-format off
EM_JS(int, canvas_width, (), { var c = Module.lumiveraCurrent; return c && c.canvas ? c.canvas.width : 0; });
EM_JS(int, canvas_height, (), { var c = Module.lumiveraCurrent; return c && c.canvas ? c.canvas.height : 0; });
// clang-format on

}  // namespace

std::unique_ptr<PlatformWindow> PlatformWindow::create(const Options& options, WindowProcedureC* procedure)
{
    if (options.width <= 0 || options.height <= 0) return nullptr;
    std::unique_ptr<PlatformWindow> window(new (std::nothrow) PlatformWindow());
    if (!window) return nullptr;
    window->procedure_ = procedure;
    window->headless_ = options.headless;
    // The page sized the canvas before the run; the device's size request does not change it.
    const int width = canvas_width();
    const int height = canvas_height();
    window->width_ = width > 0 && height > 0 ? width : options.width;
    window->height_ = width > 0 && height > 0 ? height : options.height;
    if (!window->accept_creation()) return nullptr;
    return window;
}

PlatformWindow::~PlatformWindow()
{
    send_destroy();
}

// Keys and sizes are posted by the page as they come.
void PlatformWindow::pump_events() {}

uint32_t PlatformWindow::get_system_window_id() const
{
    return 0;
}

NativeSurface PlatformWindow::get_native_surface() const
{
    NativeSurface native;
    if (!headless_) native.kind = NativeSurface::kCanvas;
    return native;
}

void PlatformWindow::get_client_size(int& width, int& height) const
{
    width = width_;
    height = height_;
}

// Full screen is the page's: a browser grants it only to the key press itself.
bool PlatformWindow::set_fullscreen(bool fullscreen)
{
    (void)fullscreen;
    return false;
}

// The page resized the canvas: the device hears it as a desktop window's resize.
void PlatformWindow::set_client_size(int width, int height)
{
    if (width <= 0 || height <= 0 || (width == width_ && height == height_)) return;
    take_client_size(width, height);
}

void PlatformWindow::show_and_focus() {}

bool PlatformWindow::get_desktop_size(int& width, int& height, int& bits_per_pixel) const
{
    (void)width;
    (void)height;
    (void)bits_per_pixel;
    return false;
}

void keep_screen_on() {}

}  // namespace lumivera
