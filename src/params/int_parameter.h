#pragma once

#include "params/number_parameter.h"

#include <string>
#include <vector>

namespace lumivera {

// An integer value, optionally a choice among labelled keys ("Clamp" / "Repeat").
class IntParameterC : public NumberParameterC<int32_t> {
public:
    struct Label {
        int32_t key;
        std::string text;
    };

    IntParameterC() = default;
    IntParameterC(ParameterGroupC* parent, std::string_view name, int32_t value, int32_t id, uint32_t style,
                  bool animatable, int32_t min, int32_t max);

    int get_type() const override { return kInt; }
    // The increment is an integer: the float is truncated toward zero.
    void set_increment(float increment) override;
    int save(ChunkWriterC& writer) override;
    int load(ChunkReaderC& reader) override;

    virtual void clear_labels() { labels_.clear(); }
    // Replaces the text of the label with `key`, or inserts a new label in key order.
    virtual void set_label(int32_t key, std::string text);
    virtual void add_label(int32_t key, std::string_view text) { set_label(key, std::string(text)); }
    virtual int get_label_count() const { return static_cast<int>(labels_.size()); }
    // Empty text and key 0 outside [0, count).
    virtual std::string_view get_label_text(int index) const;
    virtual int32_t get_label_key(int index) const;
    virtual void remove_label(int32_t key);

protected:
    ParameterC* new_instance() const override { return new IntParameterC(); }
    void copy_value(const ParameterC& other, bool restoring) override;

private:
    std::vector<Label> labels_;  // ascending keys, each key once
};

}  // namespace lumivera
