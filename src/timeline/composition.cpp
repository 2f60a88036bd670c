/*
 * A composition holds its layers, its settings (name, size, length, tempo, aux values, background
 * colour) and a list of markers keyed by an integer. It saves them as chunks: one settings, one
 * aux and one background chunk, then one chunk per layer and one per marker. load hands each chunk
 * to a lambda by id and version, and the lambda returns kOk for ids or versions it does not take.
 * get_owner() decides what happens to the layers: an unowned composition releases them when they
 * are replaced or when it is destroyed, while an owned one only forgets the pointers.
 */
#include "timeline/composition.h"

#include "core/sort_keeping_last.h"
#include "docfile/chunk_reader.h"
#include "docfile/chunk_writer.h"
#include "timeline/effect.h"
#include "timeline/layer.h"

#include <algorithm>

namespace lumivera {

namespace {
// Every chunk is saved at version 2. accepted takes any version up to 2, so chunks with a newer
// version are not read here.
constexpr uint32_t kSettingsChunk = 0x1000;
constexpr uint32_t kAuxChunk = 0x1001;
constexpr uint32_t kBackgroundChunk = 0x1002;
constexpr uint32_t kLayerChunk = 0x2000;
constexpr uint32_t kMarkerChunk = 0x3000;
constexpr uint32_t kSaveVersion = 2;

bool accepted(uint32_t version)
{
    return version <= 2;
}
}  // namespace

CompositionC::~CompositionC()
{
    if (!get_owner()) release_layers();
}

void CompositionC::release_layers()
{
    for (LayerC* layer : layers_)
        if (layer) layer->release();
    layers_.clear();
}

// Layers are cloned, not shared. Null entries and clones that are not LayerC are dropped, so the
// copy can hold fewer layers than the source.
void CompositionC::copy(EditableObjectC* other)
{
    auto* source = dynamic_cast<CompositionC*>(other);
    if (!source || source == this) return;
    if (get_owner())
        layers_.clear();
    else
        release_layers();
    for (LayerC* layer : source->layers_) {
        if (!layer) continue;
        if (auto* copy = dynamic_cast<LayerC*>(layer->clone())) layers_.push_back(copy);
    }
    copy_settings(*source);
}

// Width, height and length are not among these, so copy and restore leave them as they were.
void CompositionC::copy_settings(const CompositionC& source)
{
    name_ = source.name_;
    beats_per_minute_ = source.beats_per_minute_;
    steps_per_division_ = source.steps_per_division_;
    beat_divisions_ = source.beat_divisions_;
    aux_time_value_ = source.aux_time_value_;
    markers_ = source.markers_;
    aux_value_ = source.aux_value_;
    background_colour_ = source.background_colour_;
}

// Unlike copy, this takes the source's layer pointers as they are, cloning none and releasing
// none, and it tells the observer only when the composition is unowned.
void CompositionC::restore(EditableObjectC* other)
{
    auto* source = dynamic_cast<CompositionC*>(other);
    if (!source || source == this) return;
    layers_ = source->layers_;
    copy_settings(*source);
    if (!get_owner()) notify_changed(this, 0);
}

int CompositionC::notify_changed(EditableObjectC*, uint32_t)
{
    // Both arguments are ignored: the observer is always told of this composition with 0, and 0 is
    // returned when there is no observer.
    return observer_ ? observer_->notify_changed(this, 0) : 0;
}

int CompositionC::save(ChunkWriterC& writer)
{
    writer.begin_chunk(kSettingsChunk, kSaveVersion);
    writer.write_string_cut(name_, kMaxNameLength);
    for (int32_t value :
         {width_, height_, length_, beats_per_minute_, beat_divisions_, aux_time_value_, steps_per_division_})
        writer.write_value(value);
    writer.end_chunk();

    writer.begin_chunk(kAuxChunk, kSaveVersion);
    writer.write_value(aux_value_);
    writer.end_chunk();

    writer.begin_chunk(kBackgroundChunk, kSaveVersion);
    for (float channel : background_colour_) writer.write_value(channel);
    writer.end_chunk();

    for (LayerC* layer : layers_) {
        if (!layer) continue;
        writer.begin_chunk(kLayerChunk, kSaveVersion);
        layer->save(writer);
        writer.end_chunk();
    }
    for (const CompositionMarker& marker : markers_) {
        writer.begin_chunk(kMarkerChunk, kSaveVersion);
        writer.write_string_cut(marker.name, kMaxNameLength);
        writer.write_value(marker.key);
        writer.write_value(marker.value);
        writer.end_chunk();
    }
    // Nothing is checked between writes; the writer's error is read once, at the end.
    return writer.get_error();
}

int CompositionC::load(ChunkReaderC& reader)
{
    const int r = for_each_chunk(reader, [&](uint32_t id, uint32_t version) -> int {
        int result = kOk;
        if (id == kSettingsChunk && accepted(version)) {
            result = reader.read_string(name_, kNameBufferSize);
            // Fields are read in the order save writes them. After a failed read, the remaining
            // fields keep their values.
            for (int32_t* field : {&width_, &height_, &length_, &beats_per_minute_, &beat_divisions_, &aux_time_value_,
                                   &steps_per_division_})
                if (result == kOk) result = reader.read_value(*field);
        } else if (id == kAuxChunk && accepted(version)) {
            result = reader.read_value(aux_value_);
        } else if (id == kBackgroundChunk && accepted(version)) {
            for (float& channel : background_colour_)
                if (result == kOk) result = reader.read_value(channel);
        } else if (id == kLayerChunk && accepted(version)) {
            // The layer is listed before it loads, so a layer that fails to load stays in the
            // composition.
            auto* layer = new LayerC(this);
            layers_.push_back(layer);
            result = layer->load(reader);
        } else if (id == kMarkerChunk && (version == 1 || version == 2)) {
            std::string name;
            int32_t key = 0;
            int32_t value = 0;
            result = reader.read_string(name, kNameBufferSize);
            if (result == kOk) result = reader.read_value(key);
            // Version 1 markers carry no value, so value stays 0.
            if (result == kOk && version == 2) result = reader.read_value(value);
            // Appended as read and put right once all are read: replacing one by one takes
            // time quadratic in their number.
            if (result == kOk) markers_.push_back({key, value, std::move(name)});
        }
        return result;
    });
    // Once all chunks are read, markers are sorted by key through reader.settle.
    reader.settle(this,
                  [this] { sort_keeping_last(markers_, [](const CompositionMarker& marker) { return marker.key; }); });
    // kEnd only means the chunks ran out, so it counts as success.
    return r == kEnd ? int(kOk) : r;
}

int CompositionC::clear_effect_references()
{
    for (LayerC* layer : layers_) {
        if (!layer) continue;
        for (int i = 0; i < layer->get_effect_count(); ++i)
            if (EffectC* effect = layer->get_effect(i)) effect->clear_references();
    }
    // Like update_parameter_references and initialise_effects, this visits every effect of each
    // non-null layer and returns the layer count.
    return get_layer_count();
}

int CompositionC::update_parameter_references()
{
    for (LayerC* layer : layers_) {
        if (!layer) continue;
        for (int i = 0; i < layer->get_effect_count(); ++i)
            if (EffectC* effect = layer->get_effect(i)) effect->update_parameter_references();
    }
    return get_layer_count();
}

void CompositionC::set_tempo(int32_t beats_per_minute, int32_t beat_divisions, int32_t steps_per_division)
{
    // Stored as given, with no check on range.
    beats_per_minute_ = beats_per_minute;
    beat_divisions_ = beat_divisions;
    steps_per_division_ = steps_per_division;
}

void CompositionC::set_background_colour(float red, float green, float blue, float alpha)
{
    background_colour_ = {red, green, blue, alpha};
}

LayerC* CompositionC::get_layer(int index) const
{
    if (index < 0 || index >= get_layer_count()) return nullptr;
    return layers_[static_cast<size_t>(index)];
}

void CompositionC::add_layer(LayerC* layer)
{
    if (!layer) return;
    // The layer is pointed back at this composition before it is listed. Null is ignored, and a
    // layer added twice is listed twice.
    layer->set_composition(this);
    layers_.push_back(layer);
}

void CompositionC::add_marker(int32_t key, std::string name, int32_t value)
{
    // Every marker with the same key is removed, walking backwards so that an erase shifts only
    // entries already passed, and the new marker goes last. For example, keys [5, 3, 5] followed
    // by adding 5 leave [3, 5], unsorted until sort_markers runs.
    for (size_t i = markers_.size(); i-- > 0;)
        if (markers_[i].key == key) markers_.erase(markers_.begin() + static_cast<std::ptrdiff_t>(i));
    markers_.push_back({key, value, std::move(name)});
}

void CompositionC::sort_markers()
{
    // The sort is stable, so markers with equal keys keep their relative order.
    std::stable_sort(markers_.begin(), markers_.end(),
                     [](const CompositionMarker& a, const CompositionMarker& b) { return a.key < b.key; });
}

const CompositionMarker* CompositionC::get_marker(int index) const
{
    if (index < 0 || index >= get_marker_count()) return nullptr;
    // The pointer lasts only until markers_ next changes.
    return &markers_[static_cast<size_t>(index)];
}

int CompositionC::initialise_effects(int reason, DemoInterfaceC* demo)
{
    for (LayerC* layer : layers_) {
        if (!layer) continue;
        for (int i = 0; i < layer->get_effect_count(); ++i)
            if (EffectC* effect = layer->get_effect(i)) effect->initialise(reason, demo);
    }
    return get_layer_count();
}

}  // namespace lumivera
