#pragma once

#include "core/device_interface.h"
#include "core/class_ids.h"
#include "math/bbox2.h"
#include "math/color.h"
#include "platform/diagnostic.h"
#include "platform/renderer_kind.h"

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace lumivera {

class PlatformWindow;
class RenderBufferC;
class ViewportC;

// Told when a device lost or regained its resources, so that effects and importables can
// recreate theirs (initialise with `reason`).
class DeviceChangeHandlerC {
public:
    virtual ~DeviceChangeHandlerC() = default;
    virtual void reinitialise(int reason) = 0;
};

// A graphics device: owns the output window, the drawing context and the viewport; clears,
// begins and ends frames, and keeps a cache of four capabilities for cheap push and pop.
class DeviceDriverC : public DeviceInterfaceC {
public:
    // Modes of init: 2 a window of the given size, 3 full screen.
    enum Mode { kModeChild = 1, kModeWindowed = 2, kModeFullscreen = 3 };
    // Flags of clear.
    enum ClearFlags : uint32_t { kClearColor = 1, kClearDepth = 2, kClearStencil = 4 };

    ClassId get_super_class_id() const override { return super_class::kGraphicsDevice; }
    int is_device_driver() const override { return 1; }

    // Opens the window and its drawing context at width x height. `instance`, `identifier` and
    // `bits_per_pixel` are accepted for compatibility and not used by the GL device.
    virtual bool init(void* instance, PlatformWindow* parent, int identifier, int mode, int width, int height,
                      int bits_per_pixel, DeviceChangeHandlerC* handler) = 0;
    virtual void close_window() = 0;
    virtual void present() = 0;
    virtual void activate() = 0;
    virtual PlatformWindow* get_window() const = 0;
    virtual bool configure() = 0;
    virtual bool set_fullscreen(int width, int height, int bits_per_pixel) = 0;
    virtual bool set_windowed() = 0;
    virtual void clear(uint32_t flags, const ColorC& color, float depth, int stencil) = 0;
    virtual bool begin_draw() = 0;
    virtual void end_draw() = 0;
    virtual void push_state() = 0;
    virtual void pop_state() = 0;
    // Fits the layout into the pixel rectangle, keeping its aspect.
    virtual void set_viewport(int x, int y, int width, int height) = 0;
    virtual RenderBufferC* create_render_buffer() = 0;
    virtual void set_size(int width, int height) = 0;
    virtual RenderBufferC* get_viewport_listener() const = 0;
    virtual void reserved() = 0;
    // Draws into `buffer` from now on (null: the window again); returns the previous target.
    virtual RenderBufferC* set_render_target(RenderBufferC* buffer) = 0;
    virtual RenderBufferC* get_render_target() const = 0;
    virtual void push_enable_state() = 0;
    virtual void enable(uint32_t capability) = 0;
    virtual void disable(uint32_t capability) = 0;
    virtual void pop_enable_state() = 0;

    // Beyond what the pocket device the demos were made for needed: ways to run without a
    // screen and to keep what was drawn.
    // Before init: open without a screen, drawing into an off-screen surface of the size given
    // to init. A device that always needs a screen ignores it.
    virtual void set_headless(bool /*headless*/) {}
    // Where the device's messages for the person at the screen go (the platform's message box
    // until one is given).
    virtual void set_message_box(MessageBoxSink /*sink*/) {}
    // Before init: the renderer to draw with (GL ES 1.1, 2.0, or the first the driver offers).
    virtual void set_renderer(RendererChoice /*choice*/) {}
    // The renderer drawing now.
    virtual RendererKind get_renderer() const { return RendererKind::kNone; }
    // Reads the finished frame back as RGBA bytes, width x 4 per row, top row first unless
    // `bottom_row_first`; `rgba` is resized, so a buffer kept across frames allocates once. Call
    // after end_draw and before present: presenting leaves the buffer undefined. False when the
    // device has nothing to read.
    virtual bool read_pixels(std::vector<uint8_t>& /*rgba*/, int& /*width*/, int& /*height*/,
                             bool /*bottom_row_first*/ = false)
    {
        return false;
    }
    // Waits until everything drawn so far is done, so that the time a frame takes can be measured:
    // a headless surface is never shown, and its drawing may otherwise wait in the driver's queue.
    virtual void finish_drawing() {}

    // The current viewport: the render target's while one is set, else the driver's own.
    ViewportC* query_viewport();
};

}  // namespace lumivera
