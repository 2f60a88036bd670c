/*
 * Keeps a layer's or effect's activity keys sorted by time, stored relative to an offset, and
 * answers whether a time falls in a key pair; HeldTimeSegments manages a holder's pointer and
 * ownership flag. A list with an owner shares its keys with another list, so destruction and copy
 * release keys only when there is none. Loading appends keys and sorts once the reader settles.
 */
#include "timeline/time_segment_list.h"

#include "core/undo.h"
#include "docfile/chunk_reader.h"
#include "docfile/chunk_writer.h"
#include "timeline/ticks.h"
#include "timeline/time_key.h"

#include <algorithm>

namespace lumivera {

namespace {
constexpr uint32_t kOffsetChunk = 0x1000;
constexpr uint32_t kKeyChunk = 0x2000;
constexpr uint32_t kSaveVersion = 2;
}  // namespace

TimeSegmentListC::~TimeSegmentListC()
{
    if (get_owner()) return;
    for (TimeKeyC* key : keys_) key->release();
}

void TimeSegmentListC::copy(EditableObjectC* other)
{
    auto* source = dynamic_cast<TimeSegmentListC*>(other);
    if (!source || source == this) return;
    offset_ = source->offset_;
    if (!get_owner())
        for (TimeKeyC* key : keys_) key->release();
    keys_.clear();
    for (TimeKeyC* key : source->keys_)
        if (auto* copy = dynamic_cast<TimeKeyC*>(key->clone())) keys_.push_back(copy);
}

void TimeSegmentListC::restore(EditableObjectC* other)
{
    auto* source = dynamic_cast<TimeSegmentListC*>(other);
    if (!source || source == this) return;
    offset_ = source->offset_;
    // Takes the source's key pointers as they are, without cloning, so both lists refer to the
    // same keys.
    keys_ = source->keys_;
}

int TimeSegmentListC::save(ChunkWriterC& writer)
{
    writer.begin_chunk(kOffsetChunk, kSaveVersion);
    writer.write_value(offset_);
    writer.end_chunk();
    for (TimeKeyC* key : keys_) {
        writer.begin_chunk(kKeyChunk, kSaveVersion);
        key->save(writer);
        writer.end_chunk();
    }
    return writer.get_error();
}

int TimeSegmentListC::load(ChunkReaderC& reader)
{
    const int r = for_each_chunk(reader, [&](uint32_t id, uint32_t version) -> int {
        // Chunks of other versions are skipped without being read.
        if (version != 1 && version != 2) return kOk;
        if (id == kOffsetChunk) {
            int result = reader.read_value(offset_);
            // A version 1 offset chunk carries one more 32-bit value, read and dropped.
            if (result == kOk && version == 1) {
                int32_t ignored = 0;
                result = reader.read_value(ignored);
            }
            return result;
        }
        if (id == kKeyChunk) {
            auto* key = new TimeKeyC();
            // The key joins the list before loading, so it stays held even when its load fails.
            keys_.push_back(key);
            return key->load(reader);
        }
        return kOk;
    });
    // A normal end of the enclosing chunk reports kEnd; anything else is passed on.
    if (r != kEnd) return r;
    reader.settle(this, [this] { sort_keys(); });
    return kOk;
}

TimeKeyC* TimeSegmentListC::get_key(int index) const
{
    if (index < 0 || index >= get_key_count()) return nullptr;
    return keys_[static_cast<size_t>(index)];
}

void TimeSegmentListC::delete_key(int index)
{
    TimeKeyC* key = get_key(index);
    if (!key) return;
    keys_.erase(keys_.begin() + index);
    if (UndoC* undo = get_undo())
        undo->add_object(key, UndoC::kDeleted);
    else
        key->release();
}

int32_t TimeSegmentListC::get_key_time(int index) const
{
    const TimeKeyC* key = get_key(index);
    // Stored times are relative: a stored 100 with offset 20 reads as 120.
    return key ? ticks_add(key->get_time(), offset_) : 0;
}

void TimeSegmentListC::set_key_time(int index, int32_t time)
{
    TimeKeyC* key = get_key(index);
    if (!key) return;
    UndoC* previous = key->begin_editing(get_undo());
    key->set_time(ticks_sub(time, offset_));
    key->set_undo(previous);
    // A new time can change the order, so the key's index may differ afterwards.
    sort_keys();
}

TimeKeyC* TimeSegmentListC::find_key(int32_t time) const
{
    for (TimeKeyC* key : keys_)
        if (key->get_time() == ticks_sub(time, offset_)) return key;
    return nullptr;
}

TimeKeyC* TimeSegmentListC::add_key(int32_t time)
{
    auto* key = new TimeKeyC(ticks_sub(time, offset_));
    keys_.push_back(key);
    sort_keys();
    if (UndoC* undo = get_undo()) undo->add_object(key, UndoC::kCreated);
    return key;
}

void TimeSegmentListC::sort_keys()
{
    // Stable, so keys with equal times keep their insertion order.
    std::stable_sort(keys_.begin(), keys_.end(),
                     [](const TimeKeyC* a, const TimeKeyC* b) { return a->get_time() < b->get_time(); });
}

bool TimeSegmentListC::is_active(int32_t time) const
{
    const int32_t u = ticks_sub(time, offset_);
    // Example: offset 100, keys 0 and 50; time 120 gives 20, active; time 150 gives 50, not
    // active, since segment ends are exclusive.
    for (size_t i = 1; i < keys_.size(); i += 2)
        if (u >= keys_[i - 1]->get_time() && u < keys_[i]->get_time()) return true;
    return false;
}

void HeldTimeSegments::drop()
{
    if (owned && list) list->release();
    list = nullptr;
    owned = false;
}

TimeSegmentListC& HeldTimeSegments::get()
{
    if (!list) {
        list = new TimeSegmentListC();
        owned = true;
    }
    return *list;
}

void HeldTimeSegments::copy_from(TimeSegmentListC* source)
{
    if (source) get().copy(source);
}

void HeldTimeSegments::share(TimeSegmentListC* source, bool owner)
{
    // Releasing the list it is about to keep would leave it pointing at a released list.
    if (list == source) return;
    if (owned && list) list->release();
    list = source;
    owned = owner;
}

}  // namespace lumivera
