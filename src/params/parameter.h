#pragma once

#include "core/editable_object.h"
#include "core/class_ids.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace lumivera {

class ControllerC;
class ParameterGroupC;

// Bits of a parameter's flag word.
struct ParamFlags {
    static constexpr uint32_t kDefault = 0x00000080;     // set by every constructor
    static constexpr uint32_t kAnimated = 0x00000100;    // values come from the controller's keys
    static constexpr uint32_t kAnimatable = 0x00000200;  // carried for the authoring tool
    static constexpr uint32_t kClamped = 0x00000400;     // values are limited to [min, max]
    static constexpr uint32_t kReference = 0x00000800;   // file parameters; links with style 0x1000
};

// One named, typed, optionally animated value of an effect. Name, id and style come from the
// effect's constructor; only flags, constants, ranges and keys are stored.
class ParameterC : public EditableObjectC {
public:
    enum Type { kInt = 1, kFloat = 2, kVector2 = 3, kVector3 = 4, kColor = 5, kText = 6, kFile = 7, kLink = 8 };

    ParameterC() = default;
    ~ParameterC() override;

    // A default instance with its controller; create_with_owner makes one without (a restore
    // copy takes the controller of the parameter it copies).
    ObjectC* create() override;
    EditableObjectC* create_with_owner(EditableObjectC* owner) override;
    ClassId get_base_class_id() const override { return base_class::kParameter; }
    int notify_changed(EditableObjectC* changed = nullptr, uint32_t detail = 0) override;
    void copy(EditableObjectC* other) override;
    void restore(EditableObjectC* other) override;

    virtual void set_param_flags(uint32_t flags) { param_flags_ = flags; }
    virtual void add_param_flags(uint32_t flags) { param_flags_ |= flags; }
    virtual void clear_param_flags(uint32_t flags) { param_flags_ &= ~flags; }
    virtual void toggle_param_flags(uint32_t flags) { param_flags_ ^= flags; }
    virtual uint32_t get_param_flags() const { return param_flags_; }
    // Values below 1 are stored as 1.
    virtual void set_editor_value(int32_t value) { editor_value_ = value > 0 ? value : 1; }
    virtual int32_t get_editor_value() const { return editor_value_; }
    virtual int get_type() const = 0;
    virtual void set_name(std::string_view name) { name_ = name; }
    virtual std::string_view get_name() const { return name_; }
    // Stores the pointer; the previous controller is not released.
    virtual void set_controller(ControllerC* controller) { controller_ = controller; }
    virtual ControllerC* get_controller() const { return controller_; }
    virtual void set_increment(float increment) = 0;
    virtual float get_increment() const = 0;
    // The range as floats, and whether values are clamped to it.
    virtual bool get_range(float& min, float& max) const;
    virtual void set_id(int32_t id) { id_ = id; }
    virtual int32_t get_id() const { return id_; }
    virtual void set_style(uint32_t style) { style_ = style; }
    virtual uint32_t get_style() const { return style_; }
    virtual void set_parent(ParameterGroupC* parent) { parent_ = parent; }
    virtual ParameterGroupC* get_parent() const { return parent_; }
    // Registers this parameter with every file handle or effect it refers to; most refer to none.
    virtual void update_references() {}

    bool is_animated() const { return (param_flags_ & ParamFlags::kAnimated) != 0; }
    bool is_clamped() const { return (param_flags_ & ParamFlags::kClamped) != 0; }

protected:
    ParameterC(ParameterGroupC* parent, std::string_view name, int32_t id, uint32_t style);

    // A default-constructed instance of the concrete class, without controller.
    virtual ParameterC* new_instance() const = 0;
    // The controller type of this parameter, or -1 for types without controller.
    virtual int controller_type() const = 0;
    // Creates the controller of the type's kind with this parameter as its owner parameter.
    void create_controller();
    // Copies the type's value data (value, range, increment, labels...); `restoring` when
    // called by restore, whose copies share what the type owns.
    virtual void copy_value(const ParameterC& other, bool restoring) = 0;
    // Whether the controller's keys decide the value now.
    bool uses_keys() const;
    // Whether restore takes the other parameter's controller pointer.
    virtual bool restores_controller() const { return true; }
    // The animated half of set_value: writes `values` (the controller's channel count) into the
    // key at exactly `time`, adding one when there is none, and recomputes the tangents.
    void write_key(int32_t time, const float* values);

    // Stored common chunk 0x1000 (flags, editor value, and for numeric types the controller).
    int save_common(ChunkWriterC& writer, bool with_controller);
    int read_common(ChunkReaderC& reader, bool with_controller);
    static constexpr uint32_t kCommonChunk = 0x1000;
    static constexpr uint32_t kMaxChunkVersion = 2;

private:
    // What copy and restore both take over: id, style, flags, editor value and name.
    void copy_settings(const ParameterC& source);
    int32_t id_ = 0;
    uint32_t style_ = 0;
    uint32_t param_flags_ = ParamFlags::kDefault;
    int32_t editor_value_ = 60;
    ControllerC* controller_ = nullptr;
    std::string name_;
    ParameterGroupC* parent_ = nullptr;
};

}  // namespace lumivera
