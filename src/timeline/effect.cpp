/*
 * Implements the data every effect shares: its name, flags word, time segments and layer. Copy and
 * restore move these between an effect and its undo copies. Change notices go up to the layer and
 * out to registered referrers. The common fields are saved and loaded inside the concrete effect's
 * chunk. The time segment list is released only when owns_time_segments_ is set, and references
 * are plain pointers that nothing here releases.
 */
#include "timeline/effect.h"

#include "docfile/chunk_reader.h"
#include "docfile/chunk_writer.h"
#include "timeline/layer.h"
#include "timeline/time_segment_list.h"

namespace lumivera {

namespace {
}

// Every effect built here owns a fresh list; create_with_owner hands it to the helper's drop for
// copies made with an owner.
EffectC::EffectC() : time_segments_(new TimeSegmentListC()), owns_time_segments_(true) {}

EffectC::~EffectC()
{
    references_.clear();
    // Only an owning effect releases the list; an effect that shares another's list leaves it
    // alone.
    if (owns_time_segments_ && time_segments_) time_segments_->release();
}

EditableObjectC* EffectC::create_with_owner(EditableObjectC* owner)
{
    EditableObjectC* object = EditableObjectC::create_with_owner(owner);
    // The base may return an object of another class, and only an EffectC has a list to drop.
    if (auto* effect = dynamic_cast<EffectC*>(object)) {
        HeldTimeSegments{effect->time_segments_, effect->owns_time_segments_}.drop();
    }
    return object;
}

void EffectC::copy(EditableObjectC* other)
{
    auto* source = dynamic_cast<EffectC*>(other);
    // A null, a non-effect or the effect itself is ignored, so a self-copy cannot touch the list
    // through the helper.
    if (!source || source == this) return;
    name_ = source->name_;
    effect_flags_ = source->effect_flags_;
    HeldTimeSegments{time_segments_, owns_time_segments_}.copy_from(source->time_segments_);
    // Only the layer pointer is copied; the demo interface and the references stay as they were.
    layer_ = source->layer_;
}

void EffectC::restore(EditableObjectC* other)
{
    auto* source = dynamic_cast<EffectC*>(other);
    if (!source || source == this) return;
    name_ = source->name_;
    effect_flags_ = source->effect_flags_;
    // A restore copy never owns the list it shares; the original keeps owning what it takes.
    HeldTimeSegments{time_segments_, owns_time_segments_}.share(source->time_segments_, get_owner() == nullptr);
    layer_ = source->layer_;
    // Only an ownerless effect announces the restored state, first to its layer, then to each
    // referrer with itself as the changed object.
    if (!get_owner()) {
        if (layer_) layer_->notify_changed(this, 0);
        for (EditableObjectC* object : references_) object->notify_changed(this, 0);
    }
}

int EffectC::notify_changed(EditableObjectC* changed, uint32_t detail)
{
    // The layer's answer is the starting result, and any nonzero referrer answer replaces it; for
    // example, layer 0 and referrers 2 then 0 give 2.
    int result = layer_ ? layer_->notify_changed(changed, detail) : 0;
    for (EditableObjectC* object : references_)
        if (int answer = object->notify_changed(this, 0); answer != 0) result = answer;
    return result;
}

int EffectC::save(ChunkWriterC& writer)
{
    writer.write_string_cut(name_, kMaxNameLength);
    writer.write_value(effect_flags_);
    // A writer error stops before the segments, and an effect without a list writes only name and
    // flags.
    if (int r = writer.get_error(); r != kOk) return r;
    if (!time_segments_) return kOk;
    return time_segments_->save(writer);
}

int EffectC::load(ChunkReaderC& reader)
{
    if (int r = reader.read_string(name_, kNameBufferSize); r != kOk) return r;
    if (int r = reader.read_value(effect_flags_); r != kOk) return r;
    // The segment chunks are read only after name and flags have read cleanly.
    return HeldTimeSegments{time_segments_, owns_time_segments_}.get().load(reader);
}

void EffectC::initialise(int reason, DemoInterfaceC* demo)
{
    (void)reason;
    if (demo) demo_ = demo;
}

void EffectC::add_reference(EditableObjectC* object)
{
    // A null is skipped, but the same object can be added twice and would then be notified twice.
    if (object) references_.push_back(object);
}

EditableObjectC* EffectC::get_reference(int index) const
{
    if (index < 0 || index >= get_reference_count()) return nullptr;
    return references_[static_cast<size_t>(index)];
}

}  // namespace lumivera
