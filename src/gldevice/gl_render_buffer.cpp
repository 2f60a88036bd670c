#include "gldevice/gl_render_buffer.h"
#include "core/class_ids.h"

#include "core/device_driver.h"
#include "gldevice/gl_viewport.h"

#include <new>

namespace lumivera {

GlRenderBuffer::GlRenderBuffer(DeviceDriverC* device) : device_(device)
{
    set_state(kStateNoSurface);
    if (device) viewport_.reset(new (std::nothrow) GlViewport(device));
}

GlRenderBuffer::~GlRenderBuffer() = default;

ObjectC* GlRenderBuffer::create()
{
    return new (std::nothrow) GlRenderBuffer();
}

ObjectC* GlRenderBuffer::query_interface(ClassId id)
{
    if (id == super_class::kViewport) return viewport_.get();
    return nullptr;
}

bool GlRenderBuffer::notify_resize(int kind, int width, int height)
{
    (void)kind;
    (void)width;
    (void)height;
    set_state(kStateNoSurface);
    return true;
}

void GlRenderBuffer::bind_texture(DeviceDriverC* device, int32_t time, uint32_t flags)
{
    (void)time;
    (void)flags;
    // There is no texture to bind; the device is only identified, as a real buffer would do
    // to pick its binding path.
    if (device) (void)device->get_class_id();
}

void GlRenderBuffer::activate()
{
    // Without a surface there is nothing to make current: the window's surface stays.
}

}  // namespace lumivera
