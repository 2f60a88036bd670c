/*
 * Declares the float parameter on top of NumberParameterC<float>; unlike the integer parameter, it
 * stores its increment unchanged.
 */
#pragma once

#include "params/number_parameter.h"

namespace lumivera {

// A float value: opacities, angles, factors.
class FloatParameterC : public NumberParameterC<float> {
public:
    FloatParameterC() = default;
    FloatParameterC(ParameterGroupC* parent, std::string_view name, float value, int32_t id, uint32_t style,
                    bool animatable, float min, float max, float increment);

    int get_type() const override { return kFloat; }
    // The increment is kept as given, fractions included, for example 0.01.
    void set_increment(float increment) override { increment_ = increment; }
    int save(ChunkWriterC& writer) override;
    int load(ChunkReaderC& reader) override;

protected:
    ParameterC* new_instance() const override { return new FloatParameterC(); }
    void copy_value(const ParameterC& other, bool restoring) override;
};

}  // namespace lumivera
