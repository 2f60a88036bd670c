#pragma once

#include "core/object.h"
#include "core/class_ids.h"
#include "core/render_buffer.h"

#include <memory>

namespace lumivera {

class GlViewport;

// An off-screen target of the GL device. It obtains no drawing surface on this platform: it
// answers its interface and owns a viewport, its drawing hooks do nothing, and its state (1)
// tells its users that nothing can be drawn into it.
class GlRenderBuffer final : public RenderBufferC {
public:
    static constexpr ClassId kClassId = class_ids::kGlRenderBuffer;
    // State word: the buffer has no drawing surface.
    static constexpr int kStateNoSurface = 1;

    // A buffer bound to `device` with a viewport of its own; without a device it has no viewport.
    explicit GlRenderBuffer(DeviceDriverC* device = nullptr);
    ~GlRenderBuffer() override;

    ObjectC* create() override;
    ClassId get_class_id() const override { return kClassId; }
    const char* get_name() const override { return "GlBuffer"; }
    ObjectC* query_interface(ClassId id) override;

    void set_device(DeviceDriverC* device) override { device_ = device; }
    bool notify_resize(int kind, int width, int height) override;
    int get_buffer_type() const override { return buffer_type_; }
    bool begin_draw() override { return true; }
    void end_draw() override {}
    void present() override {}
    const BBox2C& get_rect() const override { return rect_; }
    void bind_texture(DeviceDriverC* device, int32_t time, uint32_t flags) override;
    void reserved() override {}
    void activate() override;

    DeviceDriverC* get_device() const { return device_; }

private:
    DeviceDriverC* device_ = nullptr;
    std::unique_ptr<GlViewport, ReleaseObject> viewport_;
    int buffer_type_ = 1;
    BBox2C rect_;
};

}  // namespace lumivera
