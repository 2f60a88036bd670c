// The window on a desktop: an SDL window on X11, or none at all when headless.
#include "platform/platform_window.h"

#include "platform/sdl_subsystem.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <new>

namespace lumivera {

namespace {

// Key under which an SDL window remembers the PlatformWindow that owns it, so that events
// taken in through any window reach the right queue.
constexpr const char* kWindowDataKey = "lumivera.window";

// The virtual-key value of the keys the player answers; 0 for the rest.
uint32_t virtual_key(SDL_Keycode sym)
{
    // Only the listed keys reach the queue; a 0 here makes handle_event drop the key.
    switch (sym) {
    case SDLK_SPACE: return key::kSpace;
    case SDLK_PAGEUP: return key::kPageUp;
    case SDLK_PAGEDOWN: return key::kPageDown;
    case SDLK_HOME: return key::kHome;
    case SDLK_LEFT: return key::kLeft;
    case SDLK_RIGHT: return key::kRight;
    case SDLK_f: return key::kF;
    case SDLK_o: return key::kO;
    case SDLK_PERIOD: return key::kPeriod;
    default: return 0;
    }
}

// Finds the PlatformWindow stored in the SDL window's data; null for an unknown id or one whose
// owner has already cleared its data.
PlatformWindow* owner_of(uint32_t sdl_window_id)
{
    SDL_Window* sdl_window = SDL_GetWindowFromID(sdl_window_id);
    if (!sdl_window) return nullptr;
    return static_cast<PlatformWindow*>(SDL_GetWindowData(sdl_window, kWindowDataKey));
}

}  // namespace

std::unique_ptr<PlatformWindow> PlatformWindow::create(const Options& options, WindowProcedureC* procedure)
{
    // The sizes must be positive even when headless, because there they become the pixel buffer
    // size.
    if (options.width <= 0 || options.height <= 0) return nullptr;
    std::unique_ptr<PlatformWindow> window(new (std::nothrow) PlatformWindow());
    if (!window) return nullptr;
    window->procedure_ = procedure;
    window->headless_ = options.headless;
    window->width_ = options.width;
    window->height_ = options.height;

    // A headless window touches no SDL video at all: no subsystem start and no window, and
    // pump_events then returns at once.
    if (!options.headless) {
        // EGL is given the X11 window, so SDL must use X11 even where Wayland is offered.
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
        if (!acquire_sdl_subsystem(SDL_INIT_VIDEO)) return nullptr;
        // Created hidden, so nothing shows until show_and_focus is called after setup.
        uint32_t flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE;
        if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        window->sdl_window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                               options.width, options.height, flags);
        if (!window->sdl_window_) {
            // Ends the start taken just above, so a failed creation leaves the subsystem count as
            // it was.
            release_sdl_subsystem(SDL_INIT_VIDEO);
            return nullptr;
        }
        window->fullscreen_ = options.fullscreen;
        SDL_SetWindowData(window->sdl_window_, kWindowDataKey, window.get());
        SDL_DisableScreenSaver();
    }

    // On refusal the unique_ptr destroys the window. Because accept_creation cleared the
    // procedure, the destructor sends no kDestroy but still destroys any SDL window and ends its
    // subsystem start.
    if (!window->accept_creation()) return nullptr;
    return window;
}

PlatformWindow::~PlatformWindow()
{
    // Sent first, while the SDL window still exists, so the procedure can still use it.
    send_destroy();
    if (sdl_window_) {
        SDL_SetWindowData(sdl_window_, kWindowDataKey, nullptr);
        SDL_DestroyWindow(sdl_window_);
        // Events of this window still queued in SDL find no owner and are dropped.
        release_sdl_subsystem(SDL_INIT_VIDEO);
    }
}

void PlatformWindow::pump_events()
{
    if (!sdl_window_) return;
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle_event(event);
}

void PlatformWindow::handle_event(const SDL_Event& event)
{
    // Most events are routed to the window they name, which may differ from the window whose pump
    // read them.
    PlatformWindow* target = nullptr;
    switch (event.type) {
    case SDL_QUIT:
        // An interrupt or the last window closing: a close request to the window being read.
        post_message(message::kClose);
        return;
    case SDL_WINDOWEVENT:
        target = owner_of(event.window.windowID);
        if (!target) return;
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: target->post_message(message::kClose); break;
        // Stores the new size and posts kSize, with width and height packed by make_lparam.
        case SDL_WINDOWEVENT_SIZE_CHANGED: target->take_client_size(event.window.data1, event.window.data2); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: target->post_message(message::kActivate, 1); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: target->post_message(message::kActivate, 0); break;
        // Each expose event asks the procedure to repaint.
        case SDL_WINDOWEVENT_EXPOSED: target->post_message(message::kPaint); break;
        default: break;
        }
        return;
    case SDL_MOUSEBUTTONDOWN:
        // Only a left press is posted, with wparam 1 and the click's x and y in lparam.
        if (event.button.button != SDL_BUTTON_LEFT) return;
        target = owner_of(event.button.windowID);
        if (target) target->post_message(message::kLeftButtonDown, 1, make_lparam(event.button.x, event.button.y));
        return;
    case SDL_KEYDOWN: {
        target = owner_of(event.key.windowID);
        if (!target) return;
        // Escape and q close the window instead of becoming key messages, so a listener never sees
        // them.
        if (event.key.keysym.sym == SDLK_ESCAPE || event.key.keysym.sym == SDLK_q) {
            target->post_message(message::kClose);
            return;
        }
        if (const uint32_t code = virtual_key(event.key.keysym.sym)) target->post_message(message::kKeyDown, code);
        return;
    }
    default: return;
    }
}

uint32_t PlatformWindow::get_system_window_id() const
{
    return sdl_window_ ? SDL_GetWindowID(sdl_window_) : 0;
}

NativeSurface PlatformWindow::get_native_surface() const
{
    NativeSurface native;
    // Headless keeps the defaults: surfaceless, no display, window 0.
    if (!sdl_window_) return native;
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo needs the version filled in first.
    SDL_VERSION(&info.version);
    // Any subsystem other than X11, or a failed query, also leaves the surface surfaceless.
    if (SDL_GetWindowWMInfo(sdl_window_, &info) && info.subsystem == SDL_SYSWM_X11) {
        native.kind = NativeSurface::kX11;
        native.display = info.info.x11.display;
        native.window = info.info.x11.window;
    }
    return native;
}

void PlatformWindow::get_client_size(int& width, int& height) const
{
    // A real window reports SDL's current size; the stored width_ and height_ serve only when
    // there is no SDL window.
    if (sdl_window_) {
        SDL_GetWindowSize(sdl_window_, &width, &height);
        return;
    }
    width = width_;
    height = height_;
}

bool PlatformWindow::set_fullscreen(bool fullscreen)
{
    if (!sdl_window_) return false;
    // The flag changes only when SDL accepts the switch; a failure leaves it as it was.
    if (SDL_SetWindowFullscreen(sdl_window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return false;
    fullscreen_ = fullscreen;
    return true;
}

void PlatformWindow::set_client_size(int width, int height)
{
    if (width <= 0 || height <= 0) return;
    if (sdl_window_) {
        // SDL resizes the window; width_ and height_ follow when the size-changed event is
        // handled.
        SDL_SetWindowSize(sdl_window_, width, height);
        return;
    }
    width_ = width;
    height_ = height;
}

void PlatformWindow::show_and_focus()
{
    if (!sdl_window_) return;
    SDL_ShowWindow(sdl_window_);
    SDL_RaiseWindow(sdl_window_);
}

bool PlatformWindow::get_desktop_size(int& width, int& height, int& bits_per_pixel) const
{
    if (!sdl_window_) return false;
    int display = SDL_GetWindowDisplayIndex(sdl_window_);
    SDL_DisplayMode mode;
    // A negative display index means SDL could not tell which display holds the window.
    if (display < 0 || SDL_GetDesktopDisplayMode(display, &mode) != 0) return false;
    width = mode.w;
    height = mode.h;
    bits_per_pixel = static_cast<int>(SDL_BITSPERPIXEL(mode.format));
    return true;
}

}  // namespace lumivera
