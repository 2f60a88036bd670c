#pragma once

#include "core/class_ids.h"
#include "core/object.h"

#include <cstdint>

namespace lumivera {

class ChunkReaderC;
class ChunkWriterC;

// A component of the device context: a device driver or another run-time service (such as the
// audio spectrum) that a document stores under its top-level chunk 0x5000, and also the base
// of the interfaces a driver hands out (viewport, render buffer). Device interfaces are plain
// objects, not editable ones; they answer their category and class so that the context can be
// searched, and carry a state word instead of undo support.
class DeviceInterfaceC : public ObjectC {
public:
    virtual ClassId get_super_class_id() const = 0;
    virtual ClassId get_class_id() const = 0;
    virtual const char* get_name() const = 0;
    // 1 for device drivers, 0 for the interfaces a driver hands out.
    virtual int is_device_driver() const { return 0; }
    virtual int get_state() const { return state_; }
    virtual void set_state(int state) { state_ = state; }
    // The interface of category `id` this object provides, or null.
    virtual ObjectC* query_interface(ClassId id)
    {
        (void)id;
        return nullptr;
    }
    // The component's own chunks inside its 0x5000 chunk; most components store nothing.
    virtual int save(ChunkWriterC& writer)
    {
        (void)writer;
        return 0;
    }
    virtual int load(ChunkReaderC& reader)
    {
        (void)reader;
        return 0;
    }

private:
    int32_t state_ = 0;
};

}  // namespace lumivera
