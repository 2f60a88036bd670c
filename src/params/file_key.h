#pragma once

#include "timeline/time_key.h"

#include <cstdint>

namespace lumivera {

class FileHandleC;

// A key of a file curve: from its time on, the file in use and how demo time maps to its time.
class FileKeyC : public TimeKeyC {
public:
    FileKeyC();

    ObjectC* create() override { return new FileKeyC(); }
    void copy(EditableObjectC* other) override;
    void restore(EditableObjectC* other) override { copy(other); }
    int save(ChunkWriterC& writer) override;
    int load(ChunkReaderC& reader) override;

    virtual void set_file(FileHandleC* file) { file_ = file; }
    virtual FileHandleC* get_file() const { return file_; }
    virtual void set_time_scale(float scale) { time_scale_ = scale; }
    virtual float get_time_scale() const { return time_scale_; }
    virtual void set_time_offset(int32_t offset) { time_offset_ = offset; }
    virtual int32_t get_time_offset() const { return time_offset_; }

private:
    int32_t time_offset_ = 0;
    float time_scale_ = 1.0f;
    FileHandleC* file_ = nullptr;  // not owned; patched in after the document's files are known
};

}  // namespace lumivera
