#pragma once

#include "core/class_ids.h"
#include "core/device_context.h"
#include "core/device_driver.h"
#include "core/device_interface.h"
#include "core/viewport.h"
#include "timeline/demo_interface.h"

namespace lumivera {

// The component of class `id` in the device context, as a T; null when there is no context, no
// such component, or it is not a T.
template <typename T>
T* find_device(const DeviceContextC* devices, ClassId id)
{
    return devices ? dynamic_cast<T*>(devices->find_by_class_id(id)) : nullptr;
}

template <typename T>
T* find_device(const DemoInterfaceC* demo, ClassId id)
{
    return find_device<T>(demo ? demo->get_device_context() : nullptr, id);
}

// The document's graphics component: its device of the graphics category, which every class
// finds the same way.
inline DeviceInterfaceC* graphics_component(const DeviceContextC* devices)
{
    return devices ? devices->find_by_super_class_id(super_class::kGraphicsDevice) : nullptr;
}

inline DeviceInterfaceC* graphics_component(const DemoInterfaceC* demo)
{
    return graphics_component(demo ? demo->get_device_context() : nullptr);
}

// The graphics device the document draws with; null when there is none, or its graphics
// component is no device driver.
inline DeviceDriverC* graphics_device(const DeviceContextC* devices)
{
    return dynamic_cast<DeviceDriverC*>(graphics_component(devices));
}

inline DeviceDriverC* graphics_device(const DemoInterfaceC* demo)
{
    return dynamic_cast<DeviceDriverC*>(graphics_component(demo));
}

// The viewport a device driver hands out (its render target's while one is set).
inline ViewportC* viewport_of(DeviceDriverC* device)
{
    return device ? dynamic_cast<ViewportC*>(device->query_interface(super_class::kViewport)) : nullptr;
}

}  // namespace lumivera
