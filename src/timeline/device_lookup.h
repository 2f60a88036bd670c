#pragma once

#include "core/class_ids.h"
#include "timeline/demo_interface.h"
#include "core/device_context.h"
#include "core/device_driver.h"
#include "core/device_interface.h"
#include "core/viewport.h"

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

// The first component of category `super_id`, as a T.
template <typename T>
T* find_device_by_category(const DemoInterfaceC* demo, ClassId super_id)
{
    const DeviceContextC* devices = demo ? demo->get_device_context() : nullptr;
    return devices ? dynamic_cast<T*>(devices->find_by_super_class_id(super_id)) : nullptr;
}

// The viewport a device driver hands out (its render target's while one is set).
inline ViewportC* viewport_of(DeviceDriverC* device)
{
    return device ? dynamic_cast<ViewportC*>(device->query_interface(super_class::kViewport)) : nullptr;
}

}  // namespace lumivera
