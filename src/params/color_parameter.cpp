/*
 * Implements a colour parameter that keeps an unkeyed ColorC value and clamps each channel to 0..1
 * whenever it is set. When animated, it also writes keys to its controller, and keyed values are
 * read back clamped. Saving writes the common chunk, then a value chunk holding r, g, b, a in that
 * order. Loading walks the chunks, skips any with a newer version, and reads the channels back in
 * the same order.
 */
#include "params/color_parameter.h"

#include "docfile/chunk_reader.h"
#include "docfile/chunk_writer.h"
#include "params/controller.h"

namespace lumivera {

namespace {

constexpr uint32_t kColorValueChunk = 0x6000;

// Example: -0.2 becomes 0 and 1.5 becomes 1; a NaN fails both tests and passes through unchanged.
float unit(float value)
{
    if (value < 0.0f) value = 0.0f;
    if (value > 1.0f) value = 1.0f;
    return value;
}

ColorC unit(ColorC color)
{
    color.r = unit(color.r);
    color.g = unit(color.g);
    color.b = unit(color.b);
    color.a = unit(color.a);
    return color;
}

}  // namespace

// The trailing bool is ignored. The animatable flag is added before the controller is created.
ColorParameterC::ColorParameterC(ParameterGroupC* parent, std::string_view name, const ColorC& value, int32_t id,
                                 uint32_t style, bool)
    : ParameterC(parent, name, id, style), value_(value)
{
    add_param_flags(ParamFlags::kAnimatable);
    create_controller();
}

int ColorParameterC::controller_type() const
{
    return ControllerC::kColor;
}

// other must really be a ColorParameterC, because the cast is unchecked; the bool is ignored.
void ColorParameterC::copy_value(const ParameterC& other, bool)
{
    value_ = static_cast<const ColorParameterC&>(other).value_;
}

// Every channel shares the same 0..1 range.
bool ColorParameterC::get_range(float& min, float& max) const
{
    min = 0.0f;
    max = 1.0f;
    return true;
}

bool ColorParameterC::get_range(ColorC& min, ColorC& max) const
{
    min.r = min.g = min.b = min.a = 0.0f;
    max.r = max.g = max.b = max.a = 1.0f;
    return true;
}

int ColorParameterC::set_value(int32_t time, const ColorC& value)
{
    value_ = unit(value);
    if (is_animated()) {
        // The key gets the already clamped channels; slots past the fourth are zero-filled by the
        // aggregate initialiser.
        const float values[ControllerC::kMaxChannels] = {value_.r, value_.g, value_.b, value_.a};
        write_key(time, values);
    }
    return notify_changed(this);
}

void ColorParameterC::get_value(int32_t time, ColorC& out) const
{
    // Keyed values come from the controller at `time`. Without keys, value_ is returned for any
    // time.
    if (uses_keys()) {
        get_controller()->get_color(out, time);
        out = unit(out);
        return;
    }
    out = value_;
}

int ColorParameterC::save(ChunkWriterC& writer)
{
    save_common(writer, true);
    writer.begin_chunk(kColorValueChunk, kMaxChunkVersion);
    for (float field : {value_.r, value_.g, value_.b, value_.a}) writer.write_value(field);
    writer.end_chunk();
    // Reports the writer's error state after all writes.
    return writer.get_error();
}

int ColorParameterC::load(ChunkReaderC& reader)
{
    return end_as_ok(for_each_chunk(reader, [&](uint32_t id, uint32_t version) -> int {
        // A chunk newer than kMaxChunkVersion is skipped with kOk, so the rest still loads.
        if (version > kMaxChunkVersion) return kOk;
        if (id == kCommonChunk) return read_common(reader, true);
        // The channels are stored into value_ exactly as read, without clamping; the first failing
        // read stops the load with its code.
        if (id == kColorValueChunk)
            for (float* field : {&value_.r, &value_.g, &value_.b, &value_.a})
                if (int r = reader.read_value(*field); r != kOk) return r;
        return kOk;
    }));
}

}  // namespace lumivera
