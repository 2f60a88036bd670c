#pragma once

#include "core/class_id.h"

#include <new>

namespace lumivera {

class ObjectC;

// Describes one plug-in class. Descriptors are static objects that outlive every registry.
class ClassDescriptorC {
public:
    enum Kind { kEffect = 1, kImporter = 2, kDeviceDriver = 3, kPictureSource = 4, kOther = 5 };

    virtual ~ClassDescriptorC() = default;
    // A new instance of the class, or null.
    virtual ObjectC* create() const = 0;
    virtual int get_kind() const = 0;
    virtual ClassId get_class_id() const = 0;
    virtual ClassId get_super_class_id() const = 0;
    virtual const char* get_name() const = 0;
    // The name the class's objects answer, which descriptions and listings use; a descriptor may
    // carry another name, or none.
    virtual const char* get_class_name() const { return get_name(); }
    virtual const char* get_description() const = 0;
    virtual const char* get_author() const { return ""; }
    virtual const char* get_rights_notice() const { return ""; }
    virtual const char* get_url() const { return ""; }
    virtual const char* get_help_file() const { return ""; }
    virtual int get_extension_count() const { return 0; }
    virtual const char* get_extension(int index) const
    {
        (void)index;
        return nullptr;
    }
    virtual int get_required_device_count() const { return 0; }
    virtual ClassId get_required_device(int index) const
    {
        (void)index;
        return {};
    }
};

// A descriptor for a class `T` with a default constructor, described by constant texts.
template <typename T>
class SimpleClassDescriptor final : public ClassDescriptorC {
public:
    struct Info {
        int kind;
        ClassId class_id;
        ClassId super_class_id;
        const char* name;
        const char* description;
        const char* extension = nullptr;  // what an importer reads, without dot
        ClassId required_device = {};     // null when the class needs no device
        // The player's own classes are credited alike.
        const char* author = "Lumivera Player";
        const char* rights_notice = "Free software";
        const char* url = "https://lumivera.invalid/";
        const char* help_file = "";
    };

    constexpr explicit SimpleClassDescriptor(Info info) : info_(info) {}

    ObjectC* create() const override { return new (std::nothrow) T(); }
    int get_kind() const override { return info_.kind; }
    ClassId get_class_id() const override { return info_.class_id; }
    ClassId get_super_class_id() const override { return info_.super_class_id; }
    const char* get_name() const override { return info_.name; }
    const char* get_class_name() const override
    {
        if constexpr (requires { T::kClassName; })
            return T::kClassName;
        else
            return info_.name;
    }
    const char* get_description() const override { return info_.description; }
    const char* get_author() const override { return info_.author; }
    const char* get_rights_notice() const override { return info_.rights_notice; }
    const char* get_url() const override { return info_.url; }
    const char* get_help_file() const override { return info_.help_file; }
    int get_extension_count() const override { return info_.extension ? 1 : 0; }
    const char* get_extension(int index) const override { return index == 0 ? info_.extension : nullptr; }
    int get_required_device_count() const override { return info_.required_device.is_null() ? 0 : 1; }
    ClassId get_required_device(int index) const override { return index == 0 ? info_.required_device : ClassId{}; }

private:
    Info info_;
};

}  // namespace lumivera
