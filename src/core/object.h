#pragma once

#include <cstdint>

namespace lumivera {

// Root of everything stored and of every device interface. There is no reference counting:
// whoever creates an object calls release() on it exactly once.
class ObjectC {
public:
    ObjectC() = default;
    ObjectC(const ObjectC&) = delete;
    ObjectC& operator=(const ObjectC&) = delete;

    // A new default-constructed instance of the same concrete class.
    virtual ObjectC* create() = 0;
    virtual void release() { delete this; }
    virtual void set_flags(uint32_t flags) { flags_ = flags; }
    virtual uint32_t get_flags() const { return flags_; }
    virtual ~ObjectC() = default;

private:
    // 1 for a live object, 0 for one an undo collector holds as deleted.
    uint32_t flags_ = 1;
};

// Releases an owned object; for owning smart pointers of ObjectC-derived classes.
struct ReleaseObject {
    void operator()(ObjectC* object) const
    {
        if (object) object->release();
    }
};

}  // namespace lumivera
