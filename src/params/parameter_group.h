#pragma once

#include "core/editable_object.h"
#include "core/class_ids.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumivera {

class EffectC;
class ParameterC;

// A named, numbered set of an effect's parameters ("Transform" 0, "Attributes" 1) that passes
// change notices on to its effect.
class ParameterGroupBaseC : public EditableObjectC {
public:
    static constexpr uint32_t kDefaultGroupFlags = 0x40;

    ParameterGroupBaseC() = default;
    ParameterGroupBaseC(EffectC* effect, std::string_view name, int32_t id);

    ClassId get_base_class_id() const override { return base_class::kParameterGroup; }
    int notify_changed(EditableObjectC* changed = nullptr, uint32_t detail = 0) override;
    // Inside a chunk the caller opened: the name (cut to 255 characters) and the group flags.
    int save(ChunkWriterC& writer) override;
    int load(ChunkReaderC& reader) override;

    virtual std::string_view get_name() const { return name_; }
    virtual void set_name(std::string_view name) { name_ = name; }
    virtual int get_parameter_count() const = 0;
    // Null outside [0, count).
    virtual ParameterC* get_parameter(int index) const = 0;
    virtual int32_t get_id() const { return id_; }
    virtual void set_id(int32_t id) { id_ = id; }
    virtual EffectC* get_effect() const { return effect_; }
    virtual void set_group_flags(uint32_t flags) { group_flags_ = flags; }
    virtual void add_group_flags(uint32_t flags) { group_flags_ |= flags; }
    virtual void clear_group_flags(uint32_t flags) { group_flags_ &= ~flags; }
    virtual void toggle_group_flags(uint32_t flags) { group_flags_ ^= flags; }
    virtual uint32_t get_group_flags() const { return group_flags_; }

protected:
    void copy_base(const ParameterGroupBaseC& other, bool with_effect);

private:
    std::string name_;
    uint32_t group_flags_ = kDefaultGroupFlags;
    int32_t id_ = 0;
    EffectC* effect_ = nullptr;
};

class ParameterGroupC : public ParameterGroupBaseC {
public:
    ParameterGroupC() = default;
    ParameterGroupC(EffectC* effect, std::string_view name, int32_t id) : ParameterGroupBaseC(effect, name, id) {}
    ~ParameterGroupC() override;

    ObjectC* create() override { return new ParameterGroupC(); }
    void copy(EditableObjectC* other) override;
    void restore(EditableObjectC* other) override;
    int save(ChunkWriterC& writer) override;
    // Parameter chunks are matched by id and stored type; everything else keeps its values.
    // Answers 1 at the end of the level, as callers treat 0 and 1 alike.
    int load(ChunkReaderC& reader) override;

    int get_parameter_count() const override { return static_cast<int>(parameters_.size()); }
    ParameterC* get_parameter(int index) const override;
    // Appends `parameter` (whose parent must be this group) when it is not null.
    virtual ParameterGroupC* add_parameter(ParameterC* parameter);
    // Takes the parameter out of the list without releasing it.
    virtual void remove_parameter(int index);
    // The first parameter in list order with `id`, or null.
    virtual ParameterC* find_parameter(int32_t id) const;

private:
    void release_parameters();

    std::vector<ParameterC*> parameters_;  // owned unless this group is a restore copy
};

// Lets every parameter of every group of `effect` register with what it refers to: the
// references of an effect whose parameters live in groups. Null groups and parameters are skipped.
void update_parameter_references_of(const EffectC& effect);

}  // namespace lumivera
