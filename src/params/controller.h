#pragma once

#include "core/editable_object.h"
#include "core/class_ids.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace lumivera {

class TimeKeyC;
class FloatKeyC;
class FileKeyC;
class FileHandleC;
class ParameterC;
struct ColorC;
struct Vector2C;
struct Vector3C;

// The animation of one parameter: a time-sorted list of keys and the rules that turn them into a
// value at any time. Value controllers (types 0 to 5) hold FloatKeyC keys of `channel_count`
// channels, file controllers (type 6) hold FileKeyC keys. Evaluation allocates nothing.
class ControllerC : public EditableObjectC {
public:
    enum Type { kNone = 0, kInt = 1, kFloat = 2, kVector2 = 3, kVector3 = 4, kColor = 5, kFile = 6 };
    enum Mode { kHold = 1, kRepeat = 2, kLoop = 3 };
    static constexpr int kMaxChannels = 4;

    ControllerC() = default;
    ControllerC(ParameterC* parameter, int type);
    ~ControllerC() override;

    ObjectC* create() override { return new ControllerC(); }
    void copy(EditableObjectC* other) override;
    void restore(EditableObjectC* other) override;
    ClassId get_base_class_id() const override { return base_class::kController; }
    int save(ChunkWriterC& writer) override;
    int load(ChunkReaderC& reader) override;

    virtual int get_key_count() const { return static_cast<int>(keys_.size()); }
    // Null outside [0, count).
    virtual TimeKeyC* get_key(int index) const;
    // Takes the key out of the list; without an undo collector it is released at once.
    // Indices outside [0, count) do nothing.
    virtual void delete_key(int index);
    // The first key in list order at exactly `time`, or null.
    virtual TimeKeyC* find_key(int32_t time) const;
    // A new key at `time` that does not change the curve there; the list stays sorted.
    virtual TimeKeyC* add_key(int32_t time);
    // A new key at `time` for a list being filled in one go: appended with its kind's flags and
    // zero values (a file key names no file), without sorting or tangents, so that a long list
    // costs one sort. Call sort_keys and update_tangents once the list is whole.
    virtual TimeKeyC* append_new_key(int32_t time);
    virtual void set_start_mode(int32_t mode) { start_mode_ = mode; }
    virtual void set_end_mode(int32_t mode) { end_mode_ = mode; }
    virtual int32_t get_start_mode() const { return start_mode_; }
    virtual int32_t get_end_mode() const { return end_mode_; }
    // Ascending time; keys of equal time keep their list order.
    virtual void sort_keys();
    // Recomputes the tangents of smooth keys and of the keys next to them.
    virtual void update_tangents();
    // The file in use at `time` and the file's own time there.
    virtual void get_file(FileHandleC*& file, int32_t& local_time, int32_t time) const;
    virtual void get_color(ColorC& out, int32_t time) const;
    virtual void get_vector3(Vector3C& out, int32_t time) const;
    virtual void get_vector2(Vector2C& out, int32_t time) const;
    virtual void get_float(float& out, int32_t time) const;
    virtual void get_int(int32_t& out, int32_t time) const;
    // Writes `channel_count` floats.
    virtual void evaluate(float* out, int32_t time) const;
    virtual int32_t get_start_time() const;
    virtual int32_t get_end_time() const;
    virtual int32_t get_type() const { return type_; }
    virtual void set_type(int32_t type);
    virtual int32_t get_channel_count() const { return channel_count_; }
    virtual void set_owner_parameter(ParameterC* parameter) { parameter_ = parameter; }
    virtual ParameterC* get_owner_parameter() const { return parameter_; }

    // The ease of a segment: `u` in [0, 1], `ease_out` of its first key, `ease_in` of its second.
    static float ease(float u, float ease_out, float ease_in);

private:
    // A key with its class resolved once, when it enters the list, so that evaluation never
    // casts and never mistakes one key class for the other.
    struct Slot {
        TimeKeyC* key;
        FloatKeyC* value_key;  // null unless a FloatKeyC
        FileKeyC* file_key;    // null unless a FileKeyC
    };
    static Slot make_slot(TimeKeyC* key);
    // A key of the controller's kind at `time`, with the flags a new key of that kind has.
    TimeKeyC* make_key(int32_t time) const;
    void append_key(TimeKeyC* key);
    void release_keys();
    bool owns_keys() const { return get_owner() == nullptr; }
    // Wraps `time` into the key span by the out-of-range modes. Answers the index of the key
    // whose value holds when the time stays outside the span, or -1 when `time` is inside.
    int wrap_time(int32_t& time) const;
    // The index of the key in effect at a wrapped `time`. Relies on the list being sorted, as
    // every change of the list or of a key's time is followed by `sort_keys`.
    int key_in_effect(int32_t time) const;
    void tcb_tangents(FloatKeyC& key, const FloatKeyC& previous, const FloatKeyC& next) const;
    void start_tangent(FloatKeyC& key, const FloatKeyC& following) const;
    void end_tangent(FloatKeyC& key, const FloatKeyC& preceding) const;
    int load_key(ChunkReaderC& reader, TimeKeyC* key);

    std::vector<Slot> keys_;
    int32_t start_mode_ = kHold;
    int32_t end_mode_ = kHold;
    int32_t channel_count_ = 0;
    int32_t type_ = kNone;
    ParameterC* parameter_ = nullptr;
    // The segment the last search found; only a hint, so relaxed atomics suffice.
    mutable std::atomic<int> cursor_{0};
};

}  // namespace lumivera
