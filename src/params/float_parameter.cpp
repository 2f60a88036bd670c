#include "params/float_parameter.h"

#include "docfile/chunk_reader.h"
#include "docfile/chunk_writer.h"
#include "params/controller.h"

namespace lumivera {

namespace {
constexpr uint32_t kFloatValueChunk = 0x3000;
}

FloatParameterC::FloatParameterC(ParameterGroupC* parent, std::string_view name, float value, int32_t id,
                                 uint32_t style, bool, float min, float max, float increment)
    : ParameterC(parent, name, id, style), value_(value), increment_(increment)
{
    add_param_flags(ParamFlags::kAnimatable);
    set_range(min, max);
    if (is_clamped()) value_ = clamp(value_);
    create_controller();
}

int FloatParameterC::controller_type() const
{
    return ControllerC::kFloat;
}

void FloatParameterC::copy_value(const ParameterC& other, bool)
{
    const auto& source = static_cast<const FloatParameterC&>(other);
    value_ = source.value_;
    min_ = source.min_;
    max_ = source.max_;
    increment_ = source.increment_;
}

bool FloatParameterC::get_range(float& min, float& max) const
{
    min = min_;
    max = max_;
    return is_clamped();
}

void FloatParameterC::set_range(float min, float max)
{
    min_ = min;
    max_ = max;
    if (min != max)
        add_param_flags(ParamFlags::kClamped);
    else
        clear_param_flags(ParamFlags::kClamped);
}

float FloatParameterC::clamp(float value) const
{
    if (value < min_) value = min_;
    if (value > max_) value = max_;
    return value;
}

int FloatParameterC::set_value(int32_t time, float value)
{
    value_ = is_clamped() ? clamp(value) : value;
    if (is_animated()) {
        const float values[ControllerC::kMaxChannels] = {value_};
        write_key(time, values);
    }
    return notify_changed(this);
}

void FloatParameterC::get_value(int32_t time, float& out) const
{
    if (uses_keys()) {
        get_controller()->get_float(out, time);
        if (is_clamped()) out = clamp(out);
        return;
    }
    out = value_;
}

int FloatParameterC::save(ChunkWriterC& writer)
{
    save_common(writer, true);
    writer.begin_chunk(kFloatValueChunk, kMaxChunkVersion);
    for (float field : {value_, increment_, min_, max_}) writer.write_value(field);
    writer.end_chunk();
    return writer.get_error();
}

int FloatParameterC::load(ChunkReaderC& reader)
{
    return end_as_ok(for_each_chunk(reader, [&](uint32_t id, uint32_t version) -> int {
        if (version > kMaxChunkVersion) return kOk;
        if (id == kCommonChunk) return read_common(reader, true);
        if (id == kFloatValueChunk)
            for (float* field : {&value_, &increment_, &min_, &max_})
                if (int r = reader.read_value(*field); r != kOk) return r;
        return kOk;
    }));
}

}  // namespace lumivera
