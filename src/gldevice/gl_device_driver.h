#pragma once

#include "core/device_driver.h"
#include "core/class_ids.h"
#include "gldevice/surface_budget.h"
#include "platform/message.h"
#include "platform/renderer_kind.h"
#include "render/capability_cache.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace lumivera {

class ClassDescriptorC;
class FixedFunction;
class GlViewport;
class PlatformWindow;

// The OpenGL ES device (1.1, or 2.0 through its backend): its window (or, headless, a pixel buffer), the EGL display,
// surface and context, the viewport, an optional render target and the capability cache.
class GlDeviceDriver final : public DeviceDriverC, public WindowProcedureC {
public:
    static constexpr ClassId kClassId = class_ids::kGlDeviceDriver;
    static const ClassDescriptorC* descriptor();

    GlDeviceDriver();
    ~GlDeviceDriver() override;

    ObjectC* create() override;
    ClassId get_class_id() const override { return kClassId; }
    const char* get_name() const override { return "Gl Device Driver"; }
    ObjectC* query_interface(ClassId id) override;

    bool init(void* instance, PlatformWindow* parent, int identifier, int mode, int width, int height,
              int bits_per_pixel, DeviceChangeHandlerC* handler) override;
    void close_window() override;
    void present() override;
    void activate() override;
    PlatformWindow* get_window() const override { return window_.get(); }
    // There is no settings dialog on this platform: nothing is configured.
    bool configure() override { return false; }
    bool set_fullscreen(int width, int height, int bits_per_pixel) override;
    bool set_windowed() override;
    void clear(uint32_t flags, const ColorC& color, float depth, int stencil) override;
    bool begin_draw() override;
    void end_draw() override;
    void push_state() override;
    void pop_state() override;
    void set_viewport(int x, int y, int width, int height) override;
    RenderBufferC* create_render_buffer() override;
    void set_size(int width, int height) override;
    RenderBufferC* get_viewport_listener() const override { return viewport_listener_; }
    void reserved() override {}
    RenderBufferC* set_render_target(RenderBufferC* buffer) override;
    RenderBufferC* get_render_target() const override { return render_target_; }
    void push_enable_state() override;
    void enable(uint32_t capability) override;
    void disable(uint32_t capability) override;
    void pop_enable_state() override;

    int64_t window_procedure(PlatformWindow& window, const Message& message) override;

    // Headless: EGL's surfaceless platform with a pixel buffer; full screen and windowed
    // requests then make no difference.
    void set_headless(bool headless) override { headless_ = headless; }
    // Before init: which renderer the context is made for.
    void set_renderer(RendererChoice choice) override { renderer_choice_ = choice; }
    void set_message_box(MessageBoxSink sink) override { message_box_ = std::move(sink); }
    // The renderer of the context (none before init or after closing).
    RendererKind get_renderer() const override;
    bool is_headless() const { return headless_; }
    bool is_fullscreen() const { return fullscreen_; }
    int get_mode() const { return mode_; }
    GlViewport* get_gl_viewport() const { return viewport_.get(); }
    DeviceChangeHandlerC* get_device_change_handler() const { return device_change_handler_; }
    // What the off-screen buffers made by create_render_buffer may take together.
    SurfaceBudget& get_surface_budget() { return surface_budget_; }
    // Size of the drawing surface in pixels (0 x 0 without one).
    void get_surface_size(int& width, int& height) const;

    // Reads the drawing surface (bottom row first is GL's own order).
    bool read_pixels(std::vector<uint8_t>& rgba, int& width, int& height, bool bottom_row_first = false) override;
    void finish_drawing() override;

    // The capability cache: how many levels are pushed, and whether a cached capability
    // (blend, scissor test, 2D texturing, depth test) is recorded as on.
    int get_enable_state_depth() const { return capabilities_.depth(); }
    bool is_cached_enabled(uint32_t capability) const { return capabilities_.is_enabled(capability); }

private:
    // This thread draws with our context into our surface.
    bool is_current() const;

    bool create_egl(PlatformWindow& window);
    bool set_up_context(PlatformWindow& window);
    bool set_up_context(PlatformWindow& window, RendererKind kind);
    void release_context();
    void tear_down_egl();

    // The record of the four capabilities; the backend's switch_on and switch_off keep it too.
    CapabilityCache capabilities_;
    std::unique_ptr<PlatformWindow> window_;
    int saved_mode_ = kModeWindowed;
    int saved_width_ = 0;
    int saved_height_ = 0;
    BBox2C saved_layout_;
    int mode_ = kModeWindowed;
    bool fullscreen_ = false;
    bool headless_ = false;
    RendererChoice renderer_choice_ = RendererChoice::kAuto;
    MessageBoxSink message_box_;
    // Drawing through the seam, made with the context and gone before it.
    std::unique_ptr<FixedFunction> backend_;
    std::unique_ptr<GlViewport, ReleaseObject> viewport_;
    DeviceChangeHandlerC* device_change_handler_ = nullptr;
    RenderBufferC* render_target_ = nullptr;
    SurfaceBudget surface_budget_;
    RenderBufferC* viewport_listener_ = nullptr;  // owned when set; never set by this driver

    // EGL objects (EGLDisplay, EGLConfig, EGLContext, EGLSurface), kept untyped so that this
    // header does not pull in the window system's headers.
    void* egl_display_ = nullptr;
    void* egl_config_ = nullptr;
    void* egl_context_ = nullptr;
    void* egl_surface_ = nullptr;
    int egl_major_ = 0;
    int egl_minor_ = 0;
};

}  // namespace lumivera
