#pragma once

#include "core/object.h"
#include "core/class_ids.h"
#include "core/render_buffer.h"

#include <memory>

namespace lumivera {

class GlViewport;
class SurfaceBudget;

// An off-screen target of the GL device: a framebuffer object with a colour texture and a depth
// buffer, made by notify_resize when the context offers framebuffer objects. Without them (or
// when the framebuffer cannot be completed, or its pixels do not fit the device's budget) it has
// no drawing surface: its hooks do nothing, binding binds nothing, and its state (1) tells its
// users so.
class GlRenderBuffer final : public RenderBufferC {
public:
    static constexpr ClassId kClassId = class_ids::kGlRenderBuffer;
    // State words: the buffer can be drawn into, or it has no drawing surface.
    static constexpr int kStateDrawable = 0;
    static constexpr int kStateNoSurface = 1;

    // A buffer bound to `device` with a viewport of its own; without a device it has no viewport.
    // Its surface takes its colour and depth bytes from `budget` (the creating device's) when
    // one is given.
    explicit GlRenderBuffer(DeviceDriverC* device = nullptr, SurfaceBudget* budget = nullptr);
    ~GlRenderBuffer() override;

    ObjectC* create() override;
    ClassId get_class_id() const override { return kClassId; }
    const char* get_name() const override { return "GlBuffer"; }
    ObjectC* query_interface(ClassId id) override;

    void set_device(DeviceDriverC* device) override { device_ = device; }
    // Makes a drawing surface of width x height pixels (within the context's texture and
    // renderbuffer limits and the budget). Always answers true; the state says whether a surface exists.
    bool notify_resize(int kind, int width, int height) override;
    int get_buffer_type() const override { return buffer_type_; }
    bool begin_draw() override { return true; }
    void end_draw() override {}
    void present() override {}
    const BBox2C& get_rect() const override { return rect_; }
    // Binds the colour texture with the wrap and filter of `flags`; a device is not needed.
    void bind_texture(DeviceDriverC* device, int32_t time, uint32_t flags) override;
    void reserved() override {}
    void activate() override;

    DeviceDriverC* get_device() const { return device_; }
    // The GL names of the surface (0 without one) and the texture's size in pixels.
    unsigned get_framebuffer() const { return framebuffer_; }
    unsigned get_texture() const { return texture_; }
    int get_texture_width() const { return texture_width_; }
    int get_texture_height() const { return texture_height_; }

private:
    bool make_surface(int width, int height);
    void delete_surface();

    DeviceDriverC* device_ = nullptr;
    SurfaceBudget* budget_ = nullptr;
    uint64_t budgeted_bytes_ = 0;
    std::unique_ptr<GlViewport, ReleaseObject> viewport_;
    int buffer_type_ = 1;
    BBox2C rect_;
    unsigned framebuffer_ = 0;
    unsigned texture_ = 0;
    unsigned depth_ = 0;
    int texture_width_ = 0;
    int texture_height_ = 0;
};

}  // namespace lumivera
