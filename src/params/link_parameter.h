#pragma once

#include "core/class_id.h"
#include "params/parameter.h"

#include <vector>

namespace lumivera {

class EffectC;

// References to other effects of the same layer (an image effect's mask, for instance).
class LinkParameterC : public ParameterC {
public:
    // One link: the target effect (may be null) and its stored position in the layer.
    struct Entry {
        EffectC* target = nullptr;
        int32_t index = 0;
    };
    static constexpr uint32_t kReferenceStyle = 0x1000;

    LinkParameterC() = default;
    LinkParameterC(ParameterGroupC* parent, std::string_view name, ClassId super_class_filter, ClassId class_filter,
                   int32_t id, uint32_t style);
    ~LinkParameterC() override;

    int get_type() const override { return kLink; }
    void set_controller(ControllerC*) override {}
    void set_increment(float) override {}
    float get_increment() const override { return 1.0f; }
    // Also sets the reference bit for the style 0x1000 and clears it for any other.
    void set_style(uint32_t style) override;
    int save(ChunkWriterC& writer) override;
    // Loaded entries are registered as deferred references and keep a null target.
    int load(ChunkReaderC& reader) override;

    // Targets the filters refuse become null entries.
    virtual int add_link(EffectC* target);
    // Appends when `index` is outside [0, count).
    virtual int insert_link(int index, EffectC* target);
    virtual int remove_links_to(EffectC* target);
    virtual int remove_link(int index);
    virtual int clear_links();
    virtual int set_link(int index, EffectC* target);
    virtual int get_link_count() const { return static_cast<int>(entries_.size()); }
    // Null outside [0, count).
    virtual EffectC* get_link(int index) const;
    virtual ClassId get_super_class_filter() const { return super_class_filter_; }
    virtual ClassId get_class_filter() const { return class_filter_; }
    virtual void set_super_class_filter(ClassId id) { super_class_filter_ = id; }
    virtual void set_class_filter(ClassId id) { class_filter_ = id; }
    // Registers this parameter with every target.
    void update_references() override;

    // The stored position of entry `index`, 0 outside [0, count).
    int32_t get_link_index(int index) const;

protected:
    ParameterC* new_instance() const override { return new LinkParameterC(); }
    int controller_type() const override { return -1; }
    void copy_value(const ParameterC& other, bool restoring) override;

private:
    EffectC* accept(EffectC* target) const;
    void free_entries();

    std::vector<Entry*> entries_;  // owned unless this parameter is a restore copy
    ClassId super_class_filter_;
    ClassId class_filter_;
};

}  // namespace lumivera
