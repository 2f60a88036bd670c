#pragma once

#include "core/device_interface.h"
#include "core/class_ids.h"
#include "math/bbox2.h"

#include <cstdint>

namespace lumivera {

class DeviceDriverC;

// An off-screen drawing target a device driver can draw into instead of its window. Owned by
// the plug-in that asked the driver for it.
class RenderBufferC : public DeviceInterfaceC {
public:
    ClassId get_super_class_id() const override { return super_class::kRenderBuffer; }

    virtual void set_device(DeviceDriverC* device) = 0;
    // (Re)creates the drawing surface at the given size; false when that failed.
    virtual bool notify_resize(int kind, int width, int height) = 0;
    virtual int get_buffer_type() const = 0;
    virtual bool begin_draw() = 0;
    virtual void end_draw() = 0;
    virtual void present() = 0;
    // The part of the buffer's texture that holds the picture.
    virtual const BBox2C& get_rect() const = 0;
    virtual void bind_texture(DeviceDriverC* device, int32_t time, uint32_t flags) = 0;
    virtual void reserved() = 0;
    // Makes the buffer's surface the drawing target (called by the driver's set_render_target).
    virtual void activate() = 0;
};

}  // namespace lumivera
