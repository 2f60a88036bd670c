#pragma once

#include "core/editable_object.h"
#include "core/class_ids.h"

#include <cstdint>
#include <vector>

namespace lumivera {

class TimeKeyC;

// When a layer or an effect is active: keys k0, k1, k2, k3, ... taken two by two as the
// intervals [k0, k1), [k2, k3), ..., relative to an offset. An odd last key starts nothing.
class TimeSegmentListC : public EditableObjectC {
public:
    TimeSegmentListC() = default;
    ~TimeSegmentListC() override;

    ObjectC* create() override { return new TimeSegmentListC(); }
    void copy(EditableObjectC* other) override;
    void restore(EditableObjectC* other) override;
    ClassId get_base_class_id() const override { return base_class::kTimeSegmentList; }
    // Writes the offset chunk and one chunk per key into the enclosing chunk.
    int save(ChunkWriterC& writer) override;
    // Reads chunks up to the end of the enclosing chunk, then sorts the keys.
    int load(ChunkReaderC& reader) override;

    virtual int32_t get_offset() const { return offset_; }
    virtual void set_offset(int32_t offset) { offset_ = offset; }
    virtual int get_key_count() const { return static_cast<int>(keys_.size()); }
    // Null for an index out of range.
    virtual TimeKeyC* get_key(int index) const;
    // Takes the key out; an attached undo collector keeps it, otherwise it is released.
    virtual void delete_key(int index);
    // Times in and out of these operations include the offset.
    virtual int32_t get_key_time(int index) const;
    virtual void set_key_time(int index, int32_t time);
    virtual TimeKeyC* find_key(int32_t time) const;
    virtual TimeKeyC* add_key(int32_t time);
    virtual void sort_keys();
    // Whether `time` lies in one of the segments (start inclusive, end exclusive).
    virtual bool is_active(int32_t time) const;

private:
    int32_t offset_ = 0;
    std::vector<TimeKeyC*> keys_;
};

// The time segments a layer or an effect holds: a list it owns, or one an undo copy shares with
// the original (the original keeps owning it). Both keep the pair of a pointer and an owned flag.
struct HeldTimeSegments {
    TimeSegmentListC*& list;
    bool& owned;

    // Lets go of the list: released if owned, then none.
    void drop();
    // The list, made (and owned) first when there is none.
    TimeSegmentListC& get();
    // The keys and offset of `source`, copied into this list (made first if needed); nothing
    // when `source` has none.
    void copy_from(TimeSegmentListC* source);
    // Shares `source`'s list, owning it only when `owner` says so.
    void share(TimeSegmentListC* source, bool owner);
};

}  // namespace lumivera
