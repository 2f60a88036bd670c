#pragma once

#include "core/class_ids.h"
#include "core/editable_object.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumivera {

struct BBox2C;
class DemoInterfaceC;
class FileHandleC;
class LayerC;
struct Matrix2C;
class ParameterC;
class ParameterGroupC;
class TimeSegmentListC;
struct Vector2C;

// Something a layer draws. The base keeps what every effect has: a name, a flags word, the time
// segments in which it is active, its layer and the parameters (links) that refer to it.
class EffectC : public EditableObjectC {
public:
    static constexpr uint32_t kDefaultEffectFlags = 0x24;

    EffectC();
    ~EffectC() override;

    // Restore copies share the original's time segments, so they are made without a list.
    EditableObjectC* create_with_owner(EditableObjectC* owner) override;
    void copy(EditableObjectC* other) override;
    void restore(EditableObjectC* other) override;
    ClassId get_base_class_id() const override { return base_class::kEffect; }
    int notify_changed(EditableObjectC* changed = nullptr, uint32_t detail = 0) override;
    // The common effect data, written inside the concrete effect's own chunk: name (cut to 255
    // characters), effect flags, then the time segment chunks (which end the enclosing chunk).
    int save(ChunkWriterC& writer) override;
    int load(ChunkReaderC& reader) override;

    virtual void set_name(std::string_view name) { name_ = name; }
    virtual const char* get_name() const { return name_.c_str(); }
    virtual int get_parameter_group_count() const = 0;
    // Null for an index out of range.
    virtual ParameterGroupC* get_parameter_group(int index) const = 0;
    // Lets every file and link parameter register with the file handles and effects it refers
    // to (update_parameter_references_of in params/parameter_group.h walks the groups).
    virtual void update_parameter_references() = 0;
    virtual void set_effect_flags(uint32_t flags) { effect_flags_ = flags; }
    virtual void add_effect_flags(uint32_t flags) { effect_flags_ |= flags; }
    virtual void remove_effect_flags(uint32_t flags) { effect_flags_ &= ~flags; }
    virtual void toggle_effect_flags(uint32_t flags) { effect_flags_ ^= flags; }
    virtual uint32_t get_effect_flags() const { return effect_flags_; }
    virtual TimeSegmentListC* get_time_segments() const { return time_segments_; }
    virtual ClassId get_super_class_id() const { return super_class::kEffect; }
    virtual ClassId get_class_id() const = 0;
    virtual const char* get_class_name() const = 0;
    // Sets the effect's principal file parameter inside an undo step.
    virtual void set_main_file(FileHandleC* file, int32_t time) = 0;
    // The parameter that plays a transform role: 1 position, 2 rotation, 3 scale, 4 pivot.
    virtual ParameterC* get_default_parameter(int aspect) = 0;
    // Whether a point in layout units lies on the effect as last drawn.
    virtual bool hit_test(const Vector2C& point) = 0;
    // Keeps the demo interface (a null one keeps the previous); effects override it to create
    // (reason 1) or drop (reason 2) device resources.
    virtual void initialise(int reason, DemoInterfaceC* demo);
    // Draws the effect at its local time in ticks.
    virtual void render(int32_t time) = 0;
    virtual void reserved() {}
    // Bounding box and transform of the effect as last drawn, in layout units.
    virtual void get_bounds(BBox2C& bounds) = 0;
    virtual void get_transform(Matrix2C& transform) = 0;
    // Parameters that link to this effect register here, so that changes reach them.
    virtual void add_reference(EditableObjectC* object);
    virtual void clear_references() { references_.clear(); }
    virtual int get_reference_count() const { return static_cast<int>(references_.size()); }

    EditableObjectC* get_reference(int index) const;
    LayerC* get_layer() const { return layer_; }
    void set_layer(LayerC* layer) { layer_ = layer; }
    DemoInterfaceC* get_demo_interface() const { return demo_; }

private:
    std::string name_;
    uint32_t effect_flags_ = kDefaultEffectFlags;
    TimeSegmentListC* time_segments_ = nullptr;
    bool owns_time_segments_ = false;
    LayerC* layer_ = nullptr;
    DemoInterfaceC* demo_ = nullptr;
    std::vector<EditableObjectC*> references_;
};

}  // namespace lumivera
