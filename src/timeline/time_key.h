#pragma once

#include "core/editable_object.h"
#include "core/class_ids.h"

#include <cstdint>

namespace lumivera {

// Flag bits of animation and time segment keys.
namespace key_flags {
inline constexpr int32_t kTransientMark = 0x01;  // editor selection, never stored
inline constexpr int32_t kLinear = 0x02;
inline constexpr int32_t kSmooth = 0x04;
inline constexpr int32_t kHold = 0x08;
inline constexpr int32_t kFileKey = 0x10;
}  // namespace key_flags

// The base key: a time in ticks and a flags word. Time segment lists hold these keys directly;
// the animation keys extend them. Keys are created by their list or controller, never through
// the class registry.
class TimeKeyC : public EditableObjectC {
public:
    static constexpr uint8_t kSaveVersion = 2;

    TimeKeyC() = default;
    explicit TimeKeyC(int32_t time, int32_t flags = 0) : time_(time), key_flags_(flags) {}

    ObjectC* create() override { return new TimeKeyC(); }
    void copy(EditableObjectC* other) override;
    void restore(EditableObjectC* other) override { copy(other); }
    ClassId get_base_class_id() const override { return base_class::kKey; }
    // The key form: version byte, time, flags byte (without the transient mark). It has no chunk
    // of its own; the caller writes it inside the chunk that holds the key.
    int save(ChunkWriterC& writer) override;
    // Reads versions 1 and 2; any other version leaves the key as it is.
    int load(ChunkReaderC& reader) override;

    virtual int32_t get_time() const { return time_; }
    virtual void set_time(int32_t time) { time_ = time; }
    virtual void set_key_flags(int32_t flags) { key_flags_ = flags; }
    virtual void add_key_flags(int32_t flags) { key_flags_ |= flags; }
    virtual void clear_key_flags(int32_t flags) { key_flags_ &= ~flags; }
    virtual void toggle_key_flags(int32_t flags) { key_flags_ ^= flags; }
    virtual int32_t get_key_flags() const { return key_flags_; }

private:
    int32_t time_ = 0;
    int32_t key_flags_ = 0;
};

}  // namespace lumivera
