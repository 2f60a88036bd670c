#pragma once

#include "params/parameter.h"

#include <string>
#include <vector>

namespace lumivera {

// An integer value, optionally a choice among labelled keys ("Clamp" / "Repeat").
class IntParameterC : public ParameterC {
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
    float get_increment() const override { return float(increment_); }
    bool get_range(float& min, float& max) const override;
    int save(ChunkWriterC& writer) override;
    int load(ChunkReaderC& reader) override;

    // Sets the clamped bit when min and max differ; the constant is not re-clamped.
    virtual void set_range(int32_t min, int32_t max);
    virtual int32_t get_min() const { return min_; }
    virtual int32_t get_max() const { return max_; }
    virtual void clear_labels() { labels_.clear(); }
    // Replaces the text of the label with `key`, or inserts a new label in key order.
    virtual void set_label(int32_t key, std::string text);
    virtual void add_label(int32_t key, std::string_view text) { set_label(key, std::string(text)); }
    virtual int get_label_count() const { return static_cast<int>(labels_.size()); }
    // Empty text and key 0 outside [0, count).
    virtual std::string_view get_label_text(int index) const;
    virtual int32_t get_label_key(int index) const;
    virtual void remove_label(int32_t key);
    virtual int set_value(int32_t time, int32_t value);
    virtual void get_value(int32_t time, int32_t& out) const;

    // The stored constant, as a document holds it (not clamped, no key written).
    int32_t get_constant() const { return value_; }
    void set_constant(int32_t value) { value_ = value; }

protected:
    ParameterC* new_instance() const override { return new IntParameterC(); }
    int controller_type() const override;
    void copy_value(const ParameterC& other, bool restoring) override;

private:
    int32_t clamp(int32_t value) const;

    int32_t value_ = 0;
    int32_t min_ = 0;
    int32_t max_ = 0;
    int32_t increment_ = 1;
    std::vector<Label> labels_;  // ascending keys, each key once
};

}  // namespace lumivera
