#pragma once

#include "params/parameter.h"

namespace lumivera {

// A float value: opacities, angles, factors.
class FloatParameterC : public ParameterC {
public:
    FloatParameterC() = default;
    FloatParameterC(ParameterGroupC* parent, std::string_view name, float value, int32_t id, uint32_t style,
                    bool animatable, float min, float max, float increment);

    int get_type() const override { return kFloat; }
    void set_increment(float increment) override { increment_ = increment; }
    float get_increment() const override { return increment_; }
    bool get_range(float& min, float& max) const override;
    int save(ChunkWriterC& writer) override;
    int load(ChunkReaderC& reader) override;

    // Sets the clamped bit when min and max differ; the constant is not re-clamped.
    virtual void set_range(float min, float max);
    virtual float get_min() const { return min_; }
    virtual float get_max() const { return max_; }
    virtual int set_value(int32_t time, float value);
    virtual void get_value(int32_t time, float& out) const;

    // The stored constant, as a document holds it (not clamped, no key written).
    float get_constant() const { return value_; }
    void set_constant(float value) { value_ = value; }

protected:
    ParameterC* new_instance() const override { return new FloatParameterC(); }
    int controller_type() const override;
    void copy_value(const ParameterC& other, bool restoring) override;

private:
    float clamp(float value) const;

    float value_ = 0.0f;
    float min_ = 0.0f;
    float max_ = 0.0f;
    float increment_ = 0.01f;
};

}  // namespace lumivera
