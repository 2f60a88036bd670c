#pragma once

#include "core/class_id.h"

#include <string>
#include <vector>

namespace lumivera {

class ClassDescriptorC;
class ObjectC;

// The classes a document may name, looked up by class id in registration order.
class ClassRegistryC {
public:
    ClassRegistryC() = default;
    ClassRegistryC(const ClassRegistryC&) = delete;
    ClassRegistryC& operator=(const ClassRegistryC&) = delete;
    virtual ~ClassRegistryC() = default;

    virtual void reserved() {}
    // Appends the class; registering a class twice lists it twice and lookups find the first.
    virtual void register_class(const ClassDescriptorC* descriptor);
    // A new instance of the first class registered with `id`, or null.
    virtual ObjectC* create(ClassId id) const;
    virtual int get_class_count() const { return static_cast<int>(entries_.size()); }
    virtual const ClassDescriptorC* find(ClassId id) const;
    virtual const ClassDescriptorC* get_class(int index) const;
    virtual const char* get_module_name(int index) const;

    // Creates an object of class `id` cast to `T`, or null when the class is missing or is not a `T`.
    template <typename T>
    T* create_as(ClassId id) const;

private:
    struct Entry {
        const ClassDescriptorC* descriptor;
        std::string module_name;
    };
    std::vector<Entry> entries_;
};

}  // namespace lumivera

#include "core/object.h"

namespace lumivera {

template <typename T>
T* ClassRegistryC::create_as(ClassId id) const
{
    ObjectC* object = create(id);
    if (!object) return nullptr;
    if (T* typed = dynamic_cast<T*>(object)) return typed;
    object->release();
    return nullptr;
}

}  // namespace lumivera
