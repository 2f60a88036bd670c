/*
 * Runs the parts of the window's message loop that do not depend on the window system.
 * post_message puts messages into a deque, peek_message first lets the platform pump add its
 * events, and dispatch_message hands each message to the window procedure, falling back to
 * default_procedure when there is none. Creation and destruction are bracketed by kCreate and
 * kDestroy, which go straight to the procedure and are not queued.
 */
#include "platform/platform_window.h"

namespace lumivera {

bool PlatformWindow::accept_creation()
{
    Message create_message{this, message::kCreate, 0, 0};
    if (procedure_ && procedure_->window_procedure(*this, create_message) == -1) {
        // Creation refused: close without sending destroy, as the procedure never accepted it.
        procedure_ = nullptr;
        return false;
    }
    return true;
}

void PlatformWindow::send_destroy()
{
    if (!procedure_) return;
    Message destroy_message{this, message::kDestroy, 0, 0};
    procedure_->window_procedure(*this, destroy_message);
}

void PlatformWindow::take_client_size(int width, int height)
{
    width_ = width;
    height_ = height;
    post_message(message::kSize, 0, make_lparam(width, height));
}

bool PlatformWindow::peek_message(Message& out, bool remove)
{
    pump_events();
    if (queue_.empty()) return false;
    out = queue_.front();
    if (remove) queue_.pop_front();
    return true;
}

void PlatformWindow::post_message(uint32_t code, uint64_t wparam, int64_t lparam)
{
    queue_.push_back(Message{this, code, wparam, lparam});
}

int64_t PlatformWindow::dispatch_message(const Message& message)
{
    // The key listener sees key presses before the procedure and cannot stop them from reaching
    // it.
    if (message.code == message::kKeyDown && key_listener_) key_listener_->key_pressed(*this, uint32_t(message.wparam));
    if (procedure_) return procedure_->window_procedure(*this, message);
    return default_procedure(message);
}

int64_t PlatformWindow::default_procedure(const Message& message)
{
    (void)message;
    return 0;
}

}  // namespace lumivera
