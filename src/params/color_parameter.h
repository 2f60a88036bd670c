#pragma once

#include "math/color.h"
#include "params/parameter.h"

namespace lumivera {

// A colour (r, g, b, a). Colours from keys and colours set are limited to [0, 1]; a stored
// constant is answered as stored.
class ColorParameterC : public ParameterC {
public:
    ColorParameterC() = default;
    ColorParameterC(ParameterGroupC* parent, std::string_view name, const ColorC& value, int32_t id, uint32_t style,
                    bool animatable);

    int get_type() const override { return kColor; }
    void set_increment(float) override {}
    float get_increment() const override { return 1.0f / 256.0f; }
    bool get_range(float& min, float& max) const override;
    // (0, 0, 0, 0) to (1, 1, 1, 1), always clamped.
    virtual bool get_range(ColorC& min, ColorC& max) const;
    int save(ChunkWriterC& writer) override;
    int load(ChunkReaderC& reader) override;

    virtual int set_value(int32_t time, const ColorC& value);
    virtual void get_value(int32_t time, ColorC& out) const;

    // The stored constant, as a document holds it (not clamped, no key written).
    const ColorC& get_constant() const { return value_; }
    void set_constant(const ColorC& value) { value_ = value; }

protected:
    ParameterC* new_instance() const override { return new ColorParameterC(); }
    int controller_type() const override;
    void copy_value(const ParameterC& other, bool restoring) override;

private:
    ColorC value_{};
};

}  // namespace lumivera
