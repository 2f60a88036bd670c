#pragma once

#include "core/editable_object.h"
#include "core/class_ids.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace lumivera {

class DemoInterfaceC;
class LayerC;

// A named position on the timeline.
struct CompositionMarker {
    int32_t key = 0;  // unique within a composition
    int32_t value = 0;
    std::string name;
};

// The root of what is shown: picture size, length, tempo, background colour, markers and the
// layers (index 0 is the front-most layer, drawn last). Times are ticks, 1/256 of a beat division.
class CompositionC : public EditableObjectC {
public:
    static constexpr int32_t kDefaultBeatsPerMinute = 120;
    static constexpr int32_t kDefaultStepsPerDivision = 2;
    static constexpr int32_t kDefaultAuxTimeValue = 4;
    static constexpr int32_t kDefaultBeatDivisions = 4;
    static constexpr int32_t kDefaultLength = 20480;
    static constexpr int32_t kDefaultWidth = 640;
    static constexpr int32_t kDefaultHeight = 480;

    CompositionC() = default;
    // Releases the layers, unless this is a restore copy.
    ~CompositionC() override;

    ObjectC* create() override { return new CompositionC(); }
    void copy(EditableObjectC* other) override;
    void restore(EditableObjectC* other) override;
    ClassId get_base_class_id() const override { return base_class::kComposition; }
    // Tells the observer, when there is one.
    int notify_changed(EditableObjectC* changed = nullptr, uint32_t detail = 0) override;
    int save(ChunkWriterC& writer) override;
    // Reads the chunks of the document's composition chunk; layers and markers add to what is
    // already there.
    int load(ChunkReaderC& reader) override;

    // Empties every effect's list of referring parameters; returns the layer count.
    virtual int clear_effect_references();
    // Lets every file and link parameter register with what it refers to; returns the layer
    // count. Running clear_effect_references first rebuilds the reference lists.
    virtual int update_parameter_references();
    virtual void set_observer(EditableObjectC* observer) { observer_ = observer; }
    virtual EditableObjectC* get_observer() const { return observer_; }

    const std::string& get_name() const { return name_; }
    int32_t get_width() const { return width_; }
    int32_t get_height() const { return height_; }
    int32_t get_length() const { return length_; }
    int32_t get_beats_per_minute() const { return beats_per_minute_; }
    int32_t get_steps_per_division() const { return steps_per_division_; }
    int32_t get_beat_divisions() const { return beat_divisions_; }
    int32_t get_aux_time_value() const { return aux_time_value_; }
    int32_t get_aux_value() const { return aux_value_; }
    // Red, green, blue, alpha.
    const float* get_background_colour() const { return background_colour_.data(); }

    void set_name(std::string name) { name_ = std::move(name); }
    void set_size(int32_t width, int32_t height)
    {
        width_ = width;
        height_ = height;
    }
    void set_length(int32_t length) { length_ = length; }
    void set_tempo(int32_t beats_per_minute, int32_t beat_divisions, int32_t steps_per_division);
    void set_aux_time_value(int32_t value) { aux_time_value_ = value; }
    void set_aux_value(int32_t value) { aux_value_ = value; }
    void set_background_colour(float red, float green, float blue, float alpha);

    int get_layer_count() const { return static_cast<int>(layers_.size()); }
    // Null for an index out of range.
    LayerC* get_layer(int index) const;
    // Appends a layer (owned from now on) and makes this its composition.
    void add_layer(LayerC* layer);

    // Replaces any marker with the same key and appends the new one; the list is not re-sorted.
    void add_marker(int32_t key, std::string name, int32_t value);
    void sort_markers();
    int get_marker_count() const { return static_cast<int>(markers_.size()); }
    const CompositionMarker* get_marker(int index) const;

    // Calls initialise on every effect of every layer, in list order; returns the layer count.
    int initialise_effects(int reason, DemoInterfaceC* demo);

private:
    // What copy and restore take over besides the layers; length and picture size stay.
    void copy_settings(const CompositionC& source);
    void release_layers();

    std::string name_;
    std::vector<CompositionMarker> markers_;
    std::vector<LayerC*> layers_;
    int32_t beats_per_minute_ = kDefaultBeatsPerMinute;
    int32_t steps_per_division_ = kDefaultStepsPerDivision;
    int32_t aux_time_value_ = kDefaultAuxTimeValue;
    int32_t beat_divisions_ = kDefaultBeatDivisions;
    int32_t length_ = kDefaultLength;
    int32_t width_ = kDefaultWidth;
    int32_t height_ = kDefaultHeight;
    int32_t aux_value_ = 0;
    std::array<float, 4> background_colour_{0.0f, 0.0f, 0.0f, 1.0f};
    EditableObjectC* observer_ = nullptr;
};

}  // namespace lumivera
