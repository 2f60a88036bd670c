/*
 * Keeps plug-in class descriptors in a list and looks them up: find scans by class id in
 * registration order so the earliest entry wins, create hands the work to the found descriptor,
 * and index access returns null outside the range.
 */
#include "core/class_registry.h"

#include "core/class_descriptor.h"

namespace lumivera {

void ClassRegistryC::register_class(const ClassDescriptorC* descriptor)
{
    // Every entry gets the same module name; a null descriptor is dropped.
    if (descriptor) entries_.push_back({descriptor, "<internal>"});
}

ObjectC* ClassRegistryC::create(ClassId id) const
{
    const ClassDescriptorC* descriptor = find(id);
    return descriptor ? descriptor->create() : nullptr;
}

const ClassDescriptorC* ClassRegistryC::find(ClassId id) const
{
    for (const Entry& entry : entries_)
        if (entry.descriptor->get_class_id() == id) return entry.descriptor;
    return nullptr;
}

const ClassDescriptorC* ClassRegistryC::get_class(int index) const
{
    if (index < 0 || index >= get_class_count()) return nullptr;
    return entries_[static_cast<size_t>(index)].descriptor;
}

const char* ClassRegistryC::get_module_name(int index) const
{
    if (index < 0 || index >= get_class_count()) return nullptr;
    return entries_[static_cast<size_t>(index)].module_name.c_str();
}

}  // namespace lumivera
