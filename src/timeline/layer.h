#pragma once

#include "core/editable_object.h"
#include "core/class_ids.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lumivera {

class CompositionC;
class EffectC;
class TimeSegmentListC;

// One layer of a composition: an ordered list of effects (index 0 is the front-most, drawn last)
// and the time segments in which the layer is shown.
class LayerC : public EditableObjectC {
public:
    static constexpr int32_t kDefaultAuxValue = 20;
    // Effects one document may make in all, nested compositions included. Each costs kilobytes
    // made from a chunk of about twenty bytes; a real demo holds far fewer.
    static constexpr int kMaxEffectsPerDocument = 10000;

    explicit LayerC(CompositionC* composition = nullptr);
    // Releases the effects and the time segments, unless this is a restore copy.
    ~LayerC() override;

    ObjectC* create() override { return new LayerC(); }
    // Restore copies share the original's time segments, so they are made without a list.
    EditableObjectC* create_with_owner(EditableObjectC* owner) override;
    void copy(EditableObjectC* other) override;
    void restore(EditableObjectC* other) override;
    ClassId get_base_class_id() const override { return base_class::kLayer; }
    // Forwards to the composition.
    int notify_changed(EditableObjectC* changed = nullptr, uint32_t detail = 0) override;
    // Chunk 0x1000 (name, aux value, time segments), then one 0x2000 per effect from the last to
    // the first, so that loading, which inserts at the front, restores the order.
    int save(ChunkWriterC& writer) override;
    int load(ChunkReaderC& reader) override;

    int get_effect_count() const { return static_cast<int>(effects_.size()); }
    // Null for an index out of range.
    EffectC* get_effect(int index) const;
    TimeSegmentListC* get_time_segments() const { return time_segments_; }
    // Inserts the effect at the front (owned from now on); returns the new count minus one.
    int add_effect(EffectC* effect);

    const std::string& get_name() const { return name_; }
    void set_name(std::string name) { name_ = std::move(name); }
    int32_t get_aux_value() const { return aux_value_; }
    void set_aux_value(int32_t value) { aux_value_ = value; }
    CompositionC* get_composition() const { return composition_; }
    void set_composition(CompositionC* composition) { composition_ = composition; }

private:
    void release_effects();
    // Takes an effect just put in the list: undo sees it created, and it knows its layer.
    void adopt_effect(EffectC* effect);

    std::string name_;
    std::vector<EffectC*> effects_;
    int32_t aux_value_ = kDefaultAuxValue;
    TimeSegmentListC* time_segments_ = nullptr;
    bool owns_time_segments_ = false;
    CompositionC* composition_;
};

}  // namespace lumivera
