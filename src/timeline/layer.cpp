/*
 * Holds a layer's ordered effects and time segments, copies or shares them with undo copies,
 * forwards change notices to the composition and stores the layer as chunks. Saving writes one
 * settings chunk, then one chunk per effect from the back of the vector. Loading reads the chunks
 * back, creating each effect through the class registry in the reader's context, then restores the
 * vector order. Only an ownerless layer releases its effects and owned list when destroyed.
 */
#include "timeline/layer.h"

#include "core/class_registry.h"
#include "core/undo.h"
#include "docfile/chunk_reader.h"
#include "docfile/chunk_writer.h"
#include "timeline/composition.h"
#include "timeline/effect.h"
#include "timeline/time_segment_list.h"

#include <algorithm>
#include <string>

namespace lumivera {

namespace {
constexpr uint32_t kLayerSettingsChunk = 0x1000;
constexpr uint32_t kEffectChunk = 0x2000;
constexpr uint32_t kVersion = 1;
}  // namespace

LayerC::LayerC(CompositionC* composition)
    : time_segments_(new TimeSegmentListC()), owns_time_segments_(true), composition_(composition)
{
}

LayerC::~LayerC()
{
    if (get_owner()) return;
    release_effects();
    if (owns_time_segments_ && time_segments_) time_segments_->release();
}

void LayerC::release_effects()
{
    for (EffectC* effect : effects_)
        if (effect) effect->release();
    effects_.clear();
}

EditableObjectC* LayerC::create_with_owner(EditableObjectC* owner)
{
    EditableObjectC* object = EditableObjectC::create_with_owner(owner);
    if (auto* layer = dynamic_cast<LayerC*>(object)) {
        HeldTimeSegments{layer->time_segments_, layer->owns_time_segments_}.drop();
    }
    return object;
}

void LayerC::copy(EditableObjectC* other)
{
    auto* source = dynamic_cast<LayerC*>(other);
    if (!source || source == this) return;
    name_ = source->name_;
    // A layer with an owner drops its pointers without releasing them, while an ownerless layer
    // releases its current effects before taking clones.
    if (get_owner())
        effects_.clear();
    else
        release_effects();
    for (EffectC* effect : source->effects_) {
        if (!effect) continue;
        // Each effect is cloned and reparented, so the copies point at this layer, not at the
        // source.
        if (auto* copy = dynamic_cast<EffectC*>(effect->clone())) {
            copy->set_layer(this);
            effects_.push_back(copy);
        }
    }
    aux_value_ = source->aux_value_;
    HeldTimeSegments{time_segments_, owns_time_segments_}.copy_from(source->time_segments_);
    composition_ = source->composition_;
}

void LayerC::restore(EditableObjectC* other)
{
    auto* source = dynamic_cast<LayerC*>(other);
    if (!source || source == this) return;
    name_ = source->name_;
    // Restore shares the source's effect pointers instead of cloning them.
    effects_ = source->effects_;
    aux_value_ = source->aux_value_;
    HeldTimeSegments{time_segments_, owns_time_segments_}.share(source->time_segments_, get_owner() == nullptr);
    composition_ = source->composition_;
    // Only an ownerless layer announces the restored state to the composition.
    if (!get_owner()) notify_changed(this, 0);
}

int LayerC::notify_changed(EditableObjectC* changed, uint32_t detail)
{
    return composition_ ? composition_->notify_changed(changed, detail) : 0;
}

EffectC* LayerC::get_effect(int index) const
{
    if (index < 0 || index >= get_effect_count()) return nullptr;
    return effects_[static_cast<size_t>(index)];
}

int LayerC::add_effect(EffectC* effect)
{
    // A null effect changes nothing and returns the last index, which is -1 for an empty layer.
    if (!effect) return get_effect_count() - 1;
    // New effects go to the front of the vector, which save writes last.
    effects_.insert(effects_.begin(), effect);
    adopt_effect(effect);
    return get_effect_count() - 1;
}

void LayerC::adopt_effect(EffectC* effect)
{
    if (UndoC* undo = get_undo()) undo->add_object(effect, UndoC::kCreated);
    effect->set_layer(this);
}

int LayerC::save(ChunkWriterC& writer)
{
    writer.begin_chunk(kLayerSettingsChunk, kVersion);
    writer.write_string_cut(name_, kMaxNameLength);
    writer.write_value(aux_value_);
    if (time_segments_) time_segments_->save(writer);
    writer.end_chunk();
    // Writing from the back matches load, which puts each stored effect in front of those read
    // before it, so the order survives a round trip.
    for (auto it = effects_.rbegin(); it != effects_.rend(); ++it) {
        EffectC* effect = *it;
        if (!effect) continue;
        writer.begin_chunk(kEffectChunk, kVersion);
        writer.write_class_id(effect->get_class_id());
        writer.write_string_cut(effect->get_class_name(), kMaxNameLength);
        effect->save(writer);
        writer.end_chunk();
    }
    return writer.get_error();
}

int LayerC::load(ChunkReaderC& reader)
{
    // The reader's context must be the class registry; without it every effect chunk fails to
    // create its effect.
    auto* registry = static_cast<const ClassRegistryC*>(reader.get_context());
    // Each stored effect goes in front of those before it. They are appended as read and turned
    // round once at the end: inserting each at the front takes time quadratic in their number.
    const auto first_loaded = static_cast<std::ptrdiff_t>(effects_.size());
    const int walked = for_each_chunk(reader, [&](uint32_t id, uint32_t version) -> int {
        // A chunk of another version is skipped without an error.
        if (version != kVersion) return kOk;
        if (id == kLayerSettingsChunk) {
            int r = reader.read_string(name_, kNameBufferSize);
            if (r == kOk) r = reader.read_value(aux_value_);
            if (r != kOk) return r;
            return HeldTimeSegments{time_segments_, owns_time_segments_}.get().load(reader);
        }
        if (id == kEffectChunk) {
            ClassId class_id;
            std::string class_name;
            int r = reader.read_class_id(class_id);
            if (r == kOk) r = reader.read_string(class_name, kNameBufferSize);
            if (r != kOk) return r;
            // Once the reader's effect count passes the cap, loading stops with the reader's
            // failure.
            if (reader.count_loaded_effect() > kMaxEffectsPerDocument)
                return reader.fail("Load Layer: more than " + std::to_string(kMaxEffectsPerDocument) +
                                   " effects in the document.");
            EffectC* effect = registry ? registry->create_as<EffectC>(class_id) : nullptr;
            if (!effect) {
                reader.add_error_message("Load Layer: Effect " + class_name + class_id.to_string() +
                                         "cannot be created. Propably missing DLL.");
                return kReadError;
            }
            // The effect is adopted before it loads, so it already has its layer, and an attached
            // collector records its creation.
            effects_.push_back(effect);
            adopt_effect(effect);
            return effect->load(reader);
        }
        return kOk;
    });
    // Stored A, B, C are appended after an existing E as E,A,B,C; reversing the new part gives
    // E,C,B,A, and the rotation moves it to the front as C,B,A,E, the same order as repeated front
    // insertion. This also runs after a failed walk, so effects loaded before the failure stay in
    // place.
    std::reverse(effects_.begin() + first_loaded, effects_.end());
    std::rotate(effects_.begin(), effects_.begin() + first_loaded, effects_.end());
    return end_as_ok(walked);
}

}  // namespace lumivera
