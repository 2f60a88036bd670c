#pragma once

#include "platform/message.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

struct SDL_Window;
union SDL_Event;

namespace lumivera {

// What the graphics device hands to EGL to make its surface. In a browser, EGL draws into the
// page's canvas.
struct NativeSurface {
    enum Kind { kX11, kSurfaceless, kCanvas };
    Kind kind = kSurfaceless;
    void* display = nullptr;   // X11 Display*, null when surfaceless
    unsigned long window = 0;  // X11 Window, 0 when surfaceless
};

// The output window with its own message queue (sdl_window.cpp on a desktop, web/ in a browser). A headless window has
// no screen presence: it gives EGL the surfaceless platform and a pixel buffer size, and only posted messages arrive.
class PlatformWindow {
public:
    struct Options {
        int width = 0;
        int height = 0;
        bool headless = false;
        bool fullscreen = false;
        std::string title = "Lumivera";
    };

    // Opens the window and, like window creation, sends it message::kCreate through `procedure`
    // before returning; a procedure answering -1 to it makes creation fail. Null on failure.
    static std::unique_ptr<PlatformWindow> create(const Options& options, WindowProcedureC* procedure);
    // Sends message::kDestroy to the procedure, then closes the window.
    ~PlatformWindow();
    PlatformWindow(const PlatformWindow&) = delete;
    PlatformWindow& operator=(const PlatformWindow&) = delete;

    // Takes in pending window-system events, then hands out the oldest queued message
    // (removing it when `remove`). False when the queue is empty. Never blocks.
    bool peek_message(Message& out, bool remove = true);
    void post_message(uint32_t code, uint64_t wparam = 0, int64_t lparam = 0);
    // Key translation happens while events are taken in; kept so callers read like a message loop.
    void translate_message(const Message& message) { (void)message; }
    // Calls the window procedure with the message.
    int64_t dispatch_message(const Message& message);
    // What the window system does with a message the procedure does not handle.
    int64_t default_procedure(const Message& message);

    // Null: nobody listens. The listener must outlive the window or be unset first.
    void set_key_listener(KeyListener* listener) { key_listener_ = listener; }

    bool is_headless() const { return headless_; }
    // The window system's id for this window (0 when headless).
    uint32_t get_system_window_id() const;
    NativeSurface get_native_surface() const;
    void get_client_size(int& width, int& height) const;
    // SDL's desktop full screen; the client size becomes the desktop's.
    bool set_fullscreen(bool fullscreen);
    bool is_fullscreen() const { return fullscreen_; }
    void set_client_size(int width, int height);
    void show_and_focus();
    // Size of the desktop the window is on, false when unknown (headless).
    bool get_desktop_size(int& width, int& height, int& bits_per_pixel) const;

private:
    PlatformWindow() = default;
    // Sends message::kCreate to the procedure; false when it refused the window.
    bool accept_creation();
    void send_destroy();
    // The window system resized the client area: keeps the size and tells the procedure.
    void take_client_size(int width, int height);
    // Takes the window system's events into the queue.
    void pump_events();
    void handle_event(const SDL_Event& event);

    SDL_Window* sdl_window_ = nullptr;  // null when headless, and in the browser
    bool headless_ = false;
    WindowProcedureC* procedure_ = nullptr;
    KeyListener* key_listener_ = nullptr;
    std::deque<Message> queue_;
    int width_ = 0;
    int height_ = 0;
    bool fullscreen_ = false;
};

}  // namespace lumivera
