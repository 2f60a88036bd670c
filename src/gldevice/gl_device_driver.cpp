/*
 * Drives an EGL and GL ES device through a PlatformWindow that hands its messages to
 * window_procedure. init creates the window; on the create message the EGL display, a surface, a
 * context and a GlesBackend installed as the current FixedFunction are set up, and the destroy
 * message tears them down. Drawing goes to the window surface or to an off-screen RenderBufferC
 * set as render_target_, which present, begin_draw, end_draw and query_interface forward to.
 * set_viewport fits the GlViewport's layout to the window's aspect, set_fullscreen and
 * set_windowed save and restore mode, client size and layout, and enable state goes through
 * capabilities_, a cache the backend uses too.
 */
#include "gldevice/gl_device_driver.h"
#include "core/class_ids.h"

#include "core/class_descriptor.h"
#include "gldevice/gl_render_buffer.h"
#include "gldevice/gl_viewport.h"
#include "platform/egl_surface.h"
#include "platform/message_box.h"
#include "platform/platform_window.h"

#define EGL_NO_X11
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include "render/gles_backend.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <new>

namespace lumivera {

namespace {

EGLDisplay as_display(void* display)
{
    return static_cast<EGLDisplay>(display);
}

const SimpleClassDescriptor<GlDeviceDriver> kDescriptor({
    .kind = ClassDescriptorC::kDeviceDriver,
    .class_id = GlDeviceDriver::kClassId,
    .super_class_id = super_class::kGraphicsDevice,
    .name = "Gl Device Driver",
    .description = "Gl Device Driver",
    .help_file = "",
});

}  // namespace

const ClassDescriptorC* GlDeviceDriver::descriptor()
{
    return &kDescriptor;
}

GlDeviceDriver::GlDeviceDriver()
{
    // Allocation failure leaves viewport_ null, and init then refuses the device.
    viewport_.reset(new (std::nothrow) GlViewport(this));
}

GlDeviceDriver::~GlDeviceDriver()
{
    // The listener is released before the window goes, and the full-screen flag is cleared with
    // it.
    if (viewport_listener_) {
        viewport_listener_->release();
        viewport_listener_ = nullptr;
    }
    if (window_) {
        fullscreen_ = false;
        window_.reset();
    }
}

ObjectC* GlDeviceDriver::create()
{
    return new (std::nothrow) GlDeviceDriver();
}

ObjectC* GlDeviceDriver::query_interface(ClassId id)
{
    if (id == super_class::kViewport) {
        // While a render target is set, it answers the viewport interface itself; otherwise the
        // window's GlViewport is answered.
        if (render_target_) return render_target_->query_interface(id);
        return viewport_.get();
    }
    // The second device interface does not exist in this driver.
    return nullptr;
}

bool GlDeviceDriver::init(void* instance, PlatformWindow* parent, int identifier, int mode, int width, int height,
                          int bits_per_pixel, DeviceChangeHandlerC* handler)
{
    (void)instance;
    (void)parent;
    (void)identifier;
    (void)bits_per_pixel;
    // A second init is refused, as is a device whose viewport could not be made; instance, parent,
    // identifier and bit depth are not used.
    if (window_ || !viewport_ || width <= 0 || height <= 0) return false;

    mode_ = mode;
    PlatformWindow::Options options;
    options.width = width;
    options.height = height;
    options.headless = headless_;
    // A headless window never goes full screen, whatever the mode.
    options.fullscreen = !headless_ && mode == kModeFullscreen;
    window_ = PlatformWindow::create(options, this);
    if (!window_) return false;
    window_->show_and_focus();

    // The window may not have the requested size (full screen takes the desktop's): fit the
    // layout into what it really has.
    int client_width = width;
    int client_height = height;
    window_->get_client_size(client_width, client_height);
    viewport_->set_viewport(0, 0, client_width, client_height);
    // set_viewport also refits the layout and sets the GL viewport, which setting the GlViewport
    // alone does not.
    set_viewport(0, 0, client_width, client_height);

    fullscreen_ = options.fullscreen;
    // The saved values start as windowed at the requested size, so set_windowed returns to that
    // size even when the device began full screen.
    saved_mode_ = kModeWindowed;
    saved_width_ = width;
    saved_height_ = height;
    saved_layout_ = viewport_->get_layout();
    device_change_handler_ = handler;
    viewport_listener_ = nullptr;
    return true;
}

void GlDeviceDriver::close_window()
{
    fullscreen_ = false;
    window_.reset();
}

void GlDeviceDriver::present()
{
    if (render_target_) {
        render_target_->present();
        return;
    }
    // Without a render target the window surface is swapped; before EGL is set up nothing happens.
    if (egl_surface_) eglSwapBuffers(as_display(egl_display_), static_cast<EGLSurface>(egl_surface_));
}

bool GlDeviceDriver::is_current() const
{
    auto* surface = static_cast<EGLSurface>(egl_surface_);
    // All four must match: the same context bound to another surface, or with differing read and
    // draw surfaces, still needs binding.
    return eglGetCurrentDisplay() == as_display(egl_display_) && eglGetCurrentContext() == egl_context_ &&
           eglGetCurrentSurface(EGL_DRAW) == surface && eglGetCurrentSurface(EGL_READ) == surface;
}

void GlDeviceDriver::activate()
{
    // Unbinding and binding again costs the driver allocations every frame and changes nothing
    // when this context already draws into this surface on this thread.
    if (egl_display_ && !is_current()) {
        EGLDisplay display = as_display(egl_display_);
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglMakeCurrent(display, static_cast<EGLSurface>(egl_surface_), static_cast<EGLSurface>(egl_surface_),
                       static_cast<EGLContext>(egl_context_));
    }
    // The backend is installed as the current FixedFunction before current() is used for the calls
    // below.
    if (backend_) FixedFunction::make_current(backend_.get());
    FixedFunction& gl = FixedFunction::current();
    // The window again, should an off-screen target have been drawn into.
    if (gl.get_bound_framebuffer() != 0) gl.bind_framebuffer(0);
    // The GL viewport follows the GlViewport's own size, then the GlViewport applies its state.
    gl.viewport(0, 0, viewport_->get_width(), viewport_->get_height());
    viewport_->apply();
}

bool GlDeviceDriver::set_fullscreen(int width, int height, int bits_per_pixel)
{
    // Desktop full screen keeps the desktop's mode, so the only mode on offer is the desktop's
    // own, whatever its depth; it must be at least as large as asked for.
    (void)bits_per_pixel;
    if (!window_ || window_->is_headless()) return false;
    int desktop_width = 0;
    int desktop_height = 0;
    int desktop_bits = 0;
    // With a 1920 by 1080 desktop, a request for 1280 by 720 goes on; a request for 2560 by 1440
    // shows the error and answers false.
    if (!window_->get_desktop_size(desktop_width, desktop_height, desktop_bits) || desktop_width < width ||
        desktop_height < height) {
        constexpr std::string_view kText = "Could not find proper display settigs for fullscreen display.";
        // A message box hook, when set, replaces the platform's own box.
        if (message_box_)
            message_box_("Error!", kText);
        else
            show_message_box("Error!", kText);
        return false;
    }
    fullscreen_ = true;
    // Layout, mode and client size are saved before switching, for set_windowed to restore.
    saved_layout_ = viewport_->get_layout();
    saved_mode_ = mode_;
    mode_ = kModeFullscreen;
    window_->get_client_size(saved_width_, saved_height_);
    // On refusal the mode and flag go back; the saved values are read only by set_windowed.
    if (!window_->set_fullscreen(true)) {
        fullscreen_ = false;
        mode_ = saved_mode_;
        return false;
    }
    window_->show_and_focus();
    // The viewport takes the desktop's size, not the requested one.
    set_viewport(0, 0, desktop_width, desktop_height);
    return true;
}

bool GlDeviceDriver::set_windowed()
{
    if (!window_ || window_->is_headless()) return false;
    fullscreen_ = false;
    mode_ = saved_mode_;
    // Full screen is left before the client size is set back.
    window_->set_fullscreen(false);
    window_->set_client_size(saved_width_, saved_height_);
    viewport_->set_viewport(0, 0, saved_width_, saved_height_);
    // The saved layout is put back first; set_viewport then refits the layout from the visible
    // rectangle in every mode but the child mode.
    viewport_->set_layout(saved_layout_);
    window_->show_and_focus();
    set_viewport(0, 0, saved_width_, saved_height_);
    return true;
}

void GlDeviceDriver::clear(uint32_t flags, const ColorC& color, float depth, int stencil)
{
    FixedFunction& gl = FixedFunction::current();
    // Only the buffers named in flags are cleared; flags of zero give an empty mask.
    uint32_t mask = 0;
    if (flags & kClearColor) {
        gl.clear_color(color.r, color.g, color.b, color.a);
        mask |= gl::kColorBufferBit;
    }
    if (flags & kClearDepth) {
        gl.clear_depth(depth);
        // A false depth mask would make the depth clear do nothing, so depth writes are turned on;
        // they stay on afterwards.
        gl.depth_mask(true);
        mask |= gl::kDepthBufferBit;
    }
    if (flags & kClearStencil) {
        gl.clear_stencil(stencil);
        mask |= gl::kStencilBufferBit;
    }
    // The scissor test limits glClear, so it is switched off around the clear; the cached path
    // goes through disable and enable so the cache stays in step with GL.
    if (is_cached_enabled(gl::kScissorTest)) {
        disable(gl::kScissorTest);
        gl.clear(mask);
        enable(gl::kScissorTest);
    } else if (gl.is_enabled(gl::kScissorTest)) {
        // Turned on behind the cache's back: clearing must still cover the whole surface.
        gl.disable(gl::kScissorTest);
        gl.clear(mask);
        gl.enable(gl::kScissorTest);
    } else {
        gl.clear(mask);
    }
}

bool GlDeviceDriver::begin_draw()
{
    if (render_target_) render_target_->begin_draw();
    return true;
}

void GlDeviceDriver::end_draw()
{
    if (render_target_) render_target_->end_draw();
}

void GlDeviceDriver::push_state()
{
    FixedFunction& gl = FixedFunction::current();
    // Depth writes are turned on here, and pop_state sets them to false instead of restoring the
    // earlier value. Both matrix stacks are pushed, leaving the modelview matrix current.
    gl.depth_mask(true);
    push_enable_state();
    gl.matrix_mode(gl::kProjection);
    gl.push_matrix();
    gl.matrix_mode(gl::kModelview);
    gl.push_matrix();
}

void GlDeviceDriver::pop_state()
{
    FixedFunction& gl = FixedFunction::current();
    pop_enable_state();
    gl.matrix_mode(gl::kProjection);
    gl.pop_matrix();
    gl.matrix_mode(gl::kModelview);
    gl.pop_matrix();
    gl.depth_mask(false);
}

void GlDeviceDriver::set_viewport(int x, int y, int width, int height)
{
    // A child window is resized to the viewport; other modes keep the window's size and refit the
    // layout.
    if (mode_ == kModeChild) {
        if (window_) window_->set_client_size(width, height);
    } else {
        const BBox2C& visible = viewport_->get_visible_rect();
        float visible_width = std::fabs(visible.max.x - visible.min.x);
        float visible_height = std::fabs(visible.max.y - visible.min.y);
        // An empty window (minimised) or no picture area leaves the layout as it was.
        if (width > 0 && height > 0 && visible_width != 0.0f && visible_height != 0.0f) {
            float layout_width;
            float layout_height;
            // The smaller ratio decides which side keeps the visible extent. A visible area of 4
            // by 3 in an 800 by 400 window: 800 / 4 = 200 is not below 400 / 3, so the height
            // stays 3, the width becomes 2 * 3 = 6, a = 1, c = 0, and the layout runs from (-1, 0)
            // to (5, 3).
            if (static_cast<double>(width) / visible_width < static_cast<double>(height) / visible_height) {
                layout_width = visible_width;
                layout_height = (static_cast<float>(height) / static_cast<float>(width)) * visible_width;
            } else {
                layout_width = (static_cast<float>(width) / static_cast<float>(height)) * visible_height;
                layout_height = visible_height;
            }
            float a = layout_width / 2.0f - visible_width / 2.0f;
            float c = layout_height / 2.0f - visible_height / 2.0f;
            viewport_->set_layout(BBox2C({-a, -c}, {layout_width - a, layout_height - c}));
        }
        // The listener is told of each resize outside child mode, even when the layout was left
        // unchanged.
        if (viewport_listener_) viewport_listener_->notify_resize(2, 256, 128);
    }
    // Both the GL viewport and the GlViewport take the same rectangle.
    FixedFunction::current().viewport(x, y, width, height);
    viewport_->set_viewport(x, y, width, height);
}

RenderBufferC* GlDeviceDriver::create_render_buffer()
{
    // Every render buffer made here draws on the same surface_budget_.
    return new (std::nothrow) GlRenderBuffer(this, &surface_budget_);
}

// Sizes change through set_viewport and the window's size messages instead.
void GlDeviceDriver::set_size(int width, int height)
{
    (void)width;
    (void)height;
}

RenderBufferC* GlDeviceDriver::set_render_target(RenderBufferC* buffer)
{
    // A non-null buffer answers the target it replaced so the caller can restore it; null returns
    // drawing to the window and answers null.
    if (buffer) {
        RenderBufferC* previous = render_target_;
        render_target_ = buffer;
        buffer->activate();
        return previous;
    }
    render_target_ = nullptr;
    activate();
    return nullptr;
}

void GlDeviceDriver::push_enable_state()
{
    capabilities_.push();
}

void GlDeviceDriver::enable(uint32_t capability)
{
    capabilities_.enable(capability);
}

void GlDeviceDriver::disable(uint32_t capability)
{
    capabilities_.disable(capability);
}

void GlDeviceDriver::pop_enable_state()
{
    capabilities_.pop();
}

int64_t GlDeviceDriver::window_procedure(PlatformWindow& window, const Message& message)
{
    switch (message.code) {
    // Returning -1 refuses the window when EGL cannot be set up. The capability cache is then
    // reset and these four capabilities disabled, so the cache starts from known values.
    case message::kCreate:
        if (!create_egl(window)) return -1;
        capabilities_.reset();
        disable(gl::kBlend);
        disable(gl::kTexture2D);
        disable(gl::kScissorTest);
        disable(gl::kDepthTest);
        return 0;
    case message::kDestroy: tear_down_egl(); return 0;
    case message::kSize: {
        if (mode_ == kModeChild) return 0;
        int width = 0;
        int height = 0;
        window.get_client_size(width, height);
        set_viewport(0, 0, width, height);
        return 0;
    }
    case message::kPaint: return 0;
    case message::kClose:
        // A child window gets default close handling; any other window posts a quit.
        if (mode_ == kModeChild) return window.default_procedure(message);
        window.post_message(message::kQuit);
        return 0;
    case message::kEraseBackground: return -1;
    case message::kLeftButtonDown: window.post_message(message::kQuit); return 0;
    case message::kQuit: return 0;
    default: return window.default_procedure(message);
    }
}

bool GlDeviceDriver::create_egl(PlatformWindow& window)
{
    EGLDisplay display = egl_display_for(window.get_native_surface());
    if (!display) return false;
    egl_display_ = display;
    EGLint major = 0;
    EGLint minor = 0;
    // A failed initialize does not keep the display, so tear_down_egl later does nothing.
    if (!eglInitialize(display, &major, &minor)) {
        egl_display_ = nullptr;
        return false;
    }
    egl_major_ = major;
    egl_minor_ = minor;
    // A window or buffer without a context would make every later GL call a silent no-op;
    // refusing the window lets the caller report that the device could not be opened.
    if (!set_up_context(window)) {
        tear_down_egl();
        return false;
    }
    return true;
}

bool GlDeviceDriver::set_up_context(PlatformWindow& window)
{
    // GL ES 1.1 where it is asked for or offered; GL ES 2.0 where it is asked for or 1.1 is not.
    if (renderer_choice_ != RendererChoice::kEs2 && set_up_context(window, RendererKind::kEs1)) return true;
    return renderer_choice_ != RendererChoice::kEs1 && set_up_context(window, RendererKind::kEs2);
}

bool GlDeviceDriver::set_up_context(PlatformWindow& window, RendererKind kind)
{
    EGLDisplay display = as_display(egl_display_);
    if (!eglBindAPI(EGL_OPENGL_ES_API)) return false;
    const bool headless = window.is_headless();
    const bool es2 = kind == RendererKind::kEs2;
    // Eight bits per colour: left open, EGL would rank 16-bit configurations first, and frames
    // must come out the same on every machine.
    const EGLint attributes[] = {EGL_DEPTH_SIZE,
                                 16,
                                 EGL_SURFACE_TYPE,
                                 headless ? EGL_PBUFFER_BIT : EGL_WINDOW_BIT,
                                 EGL_RENDERABLE_TYPE,
                                 es2 ? EGL_OPENGL_ES2_BIT : EGL_OPENGL_ES_BIT,
                                 EGL_RED_SIZE,
                                 8,
                                 EGL_GREEN_SIZE,
                                 8,
                                 EGL_BLUE_SIZE,
                                 8,
                                 EGL_NONE};
    // Several candidates: an X11 window accepts only configurations matching its visual.
    EGLConfig configs[16];
    EGLint count = 0;
    // Up to 16 configurations come back, ranked by EGL.
    if (!eglChooseConfig(display, attributes, configs, 16, &count) || count < 1) return false;

    int width = 0;
    int height = 0;
    window.get_client_size(width, height);
    NativeSurface native = window.get_native_surface();
    const EGLint context_attributes[] = {EGL_CONTEXT_CLIENT_VERSION, es2 ? 2 : 1, EGL_NONE};
    // The first configuration for which both a surface and a context can be made is kept; a
    // surface whose context fails is destroyed before the next one is tried.
    for (EGLint i = 0; i < count; ++i) {
        EGLSurface surface = headless ? egl_pixel_buffer(display, configs[i], width, height)
                                      : egl_window_surface(display, configs[i], native);
        if (!surface) continue;
        EGLContext context = eglCreateContext(display, configs[i], EGL_NO_CONTEXT, context_attributes);
        if (context == EGL_NO_CONTEXT) {
            eglDestroySurface(display, surface);
            continue;
        }
        egl_config_ = configs[i];
        egl_surface_ = surface;
        egl_context_ = context;
        break;
    }
    // release_context leaves these members null, so a failed 1.1 attempt leaves the 2.0 attempt a
    // clean start.
    if (!egl_context_) return false;
    // The backend is made only once the context is current; if binding fails, backend_ stays null
    // and the context is released.
    if (eglMakeCurrent(display, static_cast<EGLSurface>(egl_surface_), static_cast<EGLSurface>(egl_surface_),
                       static_cast<EGLContext>(egl_context_)))
        backend_ = GlesBackend::create(kind, width, height);
    if (!backend_) {
        release_context();
        return false;
    }
    // The backend shares the driver's capability cache, so enable and disable through either side
    // agree.
    backend_->use_capability_cache(&capabilities_);
    FixedFunction::make_current(backend_.get());
    return true;
}

void GlDeviceDriver::release_context()
{
    EGLDisplay display = as_display(egl_display_);
    if (backend_) {
        // The backend's programs and buffers go with the context that holds them.
        eglMakeCurrent(display, static_cast<EGLSurface>(egl_surface_), static_cast<EGLSurface>(egl_surface_),
                       static_cast<EGLContext>(egl_context_));
        // The current pointer is cleared only when it is this backend, so another device's backend
        // stays current.
        if (&FixedFunction::current() == backend_.get()) FixedFunction::make_current(nullptr);
        backend_.reset();
    }
    // The context and surface are unbound before they are destroyed.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (egl_context_) eglDestroyContext(display, static_cast<EGLContext>(egl_context_));
    if (egl_surface_) eglDestroySurface(display, static_cast<EGLSurface>(egl_surface_));
    egl_config_ = nullptr;
    egl_context_ = nullptr;
    egl_surface_ = nullptr;
}

void GlDeviceDriver::tear_down_egl()
{
    if (!egl_display_) return;
    release_context();
    eglTerminate(as_display(egl_display_));
    // Releases the calling thread's EGL state after the display is terminated.
    eglReleaseThread();
    egl_display_ = nullptr;
}

RendererKind GlDeviceDriver::get_renderer() const
{
    return backend_ ? backend_->kind() : RendererKind::kNone;
}

void GlDeviceDriver::get_surface_size(int& width, int& height) const
{
    width = 0;
    height = 0;
    // Both sizes stay zero when no surface exists.
    if (!egl_surface_) return;
    EGLint w = 0;
    EGLint h = 0;
    eglQuerySurface(as_display(egl_display_), static_cast<EGLSurface>(egl_surface_), EGL_WIDTH, &w);
    eglQuerySurface(as_display(egl_display_), static_cast<EGLSurface>(egl_surface_), EGL_HEIGHT, &h);
    width = w;
    height = h;
}

bool GlDeviceDriver::read_pixels(std::vector<uint8_t>& rgba, int& width, int& height, bool bottom_row_first)
{
    get_surface_size(width, height);
    if (width <= 0 || height <= 0) return false;
    // The context is bound when another one is current, so the read comes from this device's
    // surface.
    if (eglGetCurrentContext() != static_cast<EGLContext>(egl_context_)) {
        eglMakeCurrent(as_display(egl_display_), static_cast<EGLSurface>(egl_surface_),
                       static_cast<EGLSurface>(egl_surface_), static_cast<EGLContext>(egl_context_));
    }
    if (backend_) FixedFunction::make_current(backend_.get());
    // Four bytes per pixel: 640 by 480 gives 2560-byte rows and 1228800 bytes in all.
    const size_t row_bytes = static_cast<size_t>(width) * 4;
    rgba.resize(row_bytes * static_cast<size_t>(height));
    if (!backend_ || !backend_->read_pixels(0, 0, width, height, rgba.data())) return false;
    // When bottom_row_first is false, the rows the backend gave are reversed in place from the
    // outside in: with a height of 5, rows 0 and 4 swap, then 1 and 3, and row 2 stays.
    if (!bottom_row_first) {
        for (size_t top = 0, bottom = static_cast<size_t>(height) - 1; top < bottom; ++top, --bottom)
            std::swap_ranges(rgba.begin() + static_cast<std::ptrdiff_t>(top * row_bytes),
                             rgba.begin() + static_cast<std::ptrdiff_t>((top + 1) * row_bytes),
                             rgba.begin() + static_cast<std::ptrdiff_t>(bottom * row_bytes));
    }
    return true;
}

void GlDeviceDriver::finish_drawing()
{
    // Waits only when this device's context is the current one.
    if (backend_ && egl_context_ && eglGetCurrentContext() == static_cast<EGLContext>(egl_context_)) backend_->finish();
}

}  // namespace lumivera
