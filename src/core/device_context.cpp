/*
 * Holds device components in a vector that owns them: add appends, both finds scan in insertion
 * order and return the first match, remove erases and releases one component, and the destructor
 * releases all of them.
 */
#include "core/device_context.h"

#include "core/device_interface.h"

namespace lumivera {

DeviceContextC::~DeviceContextC()
{
    for (DeviceInterfaceC* component : components_) component->release();
    components_.clear();
}

DeviceInterfaceC* DeviceContextC::find_by_super_class_id(ClassId id) const
{
    for (DeviceInterfaceC* component : components_)
        if (component->get_super_class_id() == id) return component;
    return nullptr;
}

DeviceInterfaceC* DeviceContextC::find_by_class_id(ClassId id) const
{
    for (DeviceInterfaceC* component : components_)
        if (component->get_class_id() == id) return component;
    return nullptr;
}

void DeviceContextC::add(DeviceInterfaceC* component)
{
    if (component) components_.push_back(component);
}

void DeviceContextC::remove(ClassId id)
{
    for (auto it = components_.begin(); it != components_.end(); ++it) {
        if ((*it)->get_class_id() == id) {
            DeviceInterfaceC* component = *it;
            // Erased before release so the vector never holds a freed pointer; returning at once
            // keeps the invalidated iterator from being used again.
            components_.erase(it);
            component->release();
            return;
        }
    }
}

DeviceInterfaceC* DeviceContextC::get(int index) const
{
    if (index < 0 || index >= get_count()) return nullptr;
    return components_[static_cast<size_t>(index)];
}

}  // namespace lumivera
