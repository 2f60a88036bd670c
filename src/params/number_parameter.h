#pragma once

#include "docfile/chunk_reader.h"
#include "docfile/chunk_writer.h"
#include "params/controller.h"
#include "params/parameter.h"
#include "params/truncate.h"

#include <type_traits>

namespace lumivera {

// What the float and the integer parameter share: a constant, a range that clamps when its ends
// differ, an increment, and one animated channel read through the controller.
template <typename T>
class NumberParameterC : public ParameterC {
    static_assert(std::is_same_v<T, float> || std::is_same_v<T, int32_t>);

public:
    bool get_range(float& min, float& max) const override
    {
        min = float(min_);
        max = float(max_);
        return is_clamped();
    }
    float get_increment() const override { return float(increment_); }

    // Sets the clamped bit when min and max differ; the constant is not re-clamped.
    virtual void set_range(T min, T max)
    {
        min_ = min;
        max_ = max;
        if (min != max)
            add_param_flags(ParamFlags::kClamped);
        else
            clear_param_flags(ParamFlags::kClamped);
    }
    virtual T get_min() const { return min_; }
    virtual T get_max() const { return max_; }

    virtual int set_value(int32_t time, T value)
    {
        value_ = is_clamped() ? clamp(value) : value;
        if (is_animated()) {
            const float values[ControllerC::kMaxChannels] = {float(value_)};
            write_key(time, values);
        }
        return notify_changed(this);
    }

    virtual void get_value(int32_t time, T& out) const
    {
        if (uses_keys()) {
            if constexpr (std::is_same_v<T, float>)
                get_controller()->get_float(out, time);
            else
                get_controller()->get_int(out, time);
            if (is_clamped()) out = clamp(out);
            return;
        }
        out = value_;
    }

    // The stored constant, as a document holds it (not clamped, no key written).
    T get_constant() const { return value_; }
    void set_constant(T value) { value_ = value; }

protected:
    NumberParameterC() = default;
    NumberParameterC(ParameterGroupC* parent, std::string_view name, T value, int32_t id, uint32_t style,
                     bool animatable, T min, T max, T increment)
        : ParameterC(parent, name, id, style), value_(value), increment_(increment)
    {
        if (animatable) add_param_flags(ParamFlags::kAnimatable);
        set_range(min, max);
        if (is_clamped()) value_ = clamp(value_);
        create_controller();
    }

    int controller_type() const override { return std::is_same_v<T, float> ? ControllerC::kFloat : ControllerC::kInt; }

    T clamp(T value) const
    {
        if (value < min_) value = min_;
        if (value > max_) value = max_;
        return value;
    }

    // The constant, range and increment of `source`.
    void copy_number(const NumberParameterC& source)
    {
        value_ = source.value_;
        min_ = source.min_;
        max_ = source.max_;
        increment_ = source.increment_;
    }

    // The value chunk `id`: the constant, the increment and the range.
    void save_number(ChunkWriterC& writer, uint32_t id) const
    {
        writer.begin_chunk(id, kMaxChunkVersion);
        for (T field : {value_, increment_, min_, max_}) writer.write_value(field);
        writer.end_chunk();
    }
    int read_number(ChunkReaderC& reader)
    {
        for (T* field : {&value_, &increment_, &min_, &max_})
            if (int r = reader.read_value(*field); r != kOk) return r;
        return kOk;
    }

    T value_{};
    T min_{};
    T max_{};
    T increment_{std::is_same_v<T, float> ? T(0.01f) : T(1)};
};

}  // namespace lumivera
