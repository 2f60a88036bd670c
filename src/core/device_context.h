#pragma once

#include "core/class_id.h"

#include <vector>

namespace lumivera {

class DeviceInterfaceC;

// The device drivers and other device components of the run, in the order they were added.
// The context owns them and releases them when it is destroyed.
class DeviceContextC {
public:
    DeviceContextC() = default;
    DeviceContextC(const DeviceContextC&) = delete;
    DeviceContextC& operator=(const DeviceContextC&) = delete;
    virtual ~DeviceContextC();

    virtual DeviceInterfaceC* find_by_super_class_id(ClassId id) const;
    virtual DeviceInterfaceC* find_by_class_id(ClassId id) const;
    // Takes ownership; a null component is ignored.
    virtual void add(DeviceInterfaceC* component);
    // Releases the first component of class `id`; nothing happens when none matches.
    virtual void remove(ClassId id);
    virtual int get_count() const { return static_cast<int>(components_.size()); }
    virtual DeviceInterfaceC* get(int index) const;

private:
    std::vector<DeviceInterfaceC*> components_;
};

}  // namespace lumivera
