#pragma once

#include "core/class_id.h"
#include "core/object.h"

namespace lumivera {

class ChunkReaderC;
class ChunkWriterC;

// A component of the device context: a device driver or another run-time service (such as the
// audio spectrum) that a document stores under its top-level chunk 0x5000. Device interfaces are
// plain objects, not editable ones; they answer their category and class so that the context can
// be searched.
class DeviceInterfaceC : public ObjectC {
public:
    virtual ClassId get_super_class_id() const = 0;
    virtual ClassId get_class_id() const = 0;
    virtual const char* get_name() const = 0;
    // The component's own chunks inside its 0x5000 chunk; most components store nothing.
    virtual int save(ChunkWriterC& writer) { (void)writer; return 0; }
    virtual int load(ChunkReaderC& reader) { (void)reader; return 0; }
};

}  // namespace lumivera
