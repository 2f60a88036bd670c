/*
 * Implements the 2- and 3-component vector parameters once as a template, with
 * VectorParameterTraits giving the component count, controller type, value chunk id and access to
 * each component. set_range decides the clamped flag that the constructor, set_value, get_value
 * and get_range consult. A constant lives in value_, but when the parameter uses keys, get_value
 * reads the controller, and set_value also writes a key while animated. save and load share one
 * field order: value components, increment, min components, max components.
 */
#include "params/vector_parameter.h"

#include "docfile/chunk_reader.h"
#include "docfile/chunk_writer.h"
#include "params/controller.h"

namespace lumivera {

template <typename V>
VectorParameterC<V>::VectorParameterC(ParameterGroupC* parent, std::string_view name, const V& value, int32_t id,
                                      uint32_t style, const V& min, const V& max, float increment)
    : ParameterC(parent, name, id, style), value_(value), increment_(increment)
{
    // The range is set before the initial value is clamped, so that is_clamped and min_/max_
    // already hold the caller's bounds.
    add_param_flags(ParamFlags::kAnimatable);
    set_range(min, max);
    if (is_clamped()) value_ = clamp(value_);
    create_controller();
}

template <typename V>
void VectorParameterC<V>::copy_value(const ParameterC& other, bool)
{
    const auto& source = static_cast<const VectorParameterC<V>&>(other);
    value_ = source.value_;
    min_ = source.min_;
    max_ = source.max_;
    increment_ = source.increment_;
}

template <typename V>
bool VectorParameterC<V>::get_range(float& min, float& max) const
{
    // Copied because Traits::component needs a non-const vector. Only component 0 is answered: a
    // range of (0,0,-1) to (1,1,1) gives 0 and 1.
    V low = min_;
    V high = max_;
    min = *Traits::component(low, 0);
    max = *Traits::component(high, 0);
    return is_clamped();
}

template <typename V>
bool VectorParameterC<V>::get_range(V& min, V& max) const
{
    min = min_;
    max = max_;
    return is_clamped();
}

template <typename V>
void VectorParameterC<V>::set_range(const V& min, const V& max)
{
    min_ = min;
    max_ = max;
    // With min (0,0) and max (0,5) the y components differ, so clamping is on; when min equals max
    // in every component, clamping is off.
    bool equal = true;
    for (int i = 0; i < Traits::kComponents; ++i)
        if (*Traits::component(min_, i) != *Traits::component(max_, i)) equal = false;
    if (equal)
        clear_param_flags(ParamFlags::kClamped);
    else
        add_param_flags(ParamFlags::kClamped);
}

template <typename V>
V VectorParameterC<V>::clamp(V value) const
{
    V low = min_;
    V high = max_;
    for (int i = 0; i < Traits::kComponents; ++i) {
        // Each component is clamped on its own: (2,-3) with range (0,0) to (1,1) becomes (1,0).
        float& c = *Traits::component(value, i);
        if (c < *Traits::component(low, i)) c = *Traits::component(low, i);
        if (c > *Traits::component(high, i)) c = *Traits::component(high, i);
    }
    return value;
}

template <typename V>
int VectorParameterC<V>::set_value(int32_t time, const V& value)
{
    value_ = is_clamped() ? clamp(value) : value;
    if (is_animated()) {
        // Zero-filled up to the controller's channel count; only the first kComponents entries
        // carry the clamped value, so the key matches value_.
        float values[ControllerC::kMaxChannels] = {};
        for (int i = 0; i < Traits::kComponents; ++i) values[i] = *Traits::component(value_, i);
        write_key(time, values);
    }
    return notify_changed(this);
}

template <typename V>
void VectorParameterC<V>::get_value(int32_t time, V& out) const
{
    // Keyed values are clamped again on the way out, because nothing here limits what the
    // controller answers to the range.
    if (uses_keys()) {
        if constexpr (Traits::kComponents == 2)
            get_controller()->get_vector2(out, time);
        else
            get_controller()->get_vector3(out, time);
        if (is_clamped()) out = clamp(out);
        return;
    }
    out = value_;
}

template <typename V>
int VectorParameterC<V>::save(ChunkWriterC& writer)
{
    save_common(writer, true);
    writer.begin_chunk(Traits::kValueChunk, kMaxChunkVersion);
    for (int i = 0; i < Traits::kComponents; ++i) writer.write_value(*Traits::component(value_, i));
    writer.write_value(increment_);
    for (int i = 0; i < Traits::kComponents; ++i) writer.write_value(*Traits::component(min_, i));
    for (int i = 0; i < Traits::kComponents; ++i) writer.write_value(*Traits::component(max_, i));
    writer.end_chunk();
    return writer.get_error();
}

template <typename V>
int VectorParameterC<V>::load(ChunkReaderC& reader)
{
    return end_as_ok(for_each_chunk(reader, [&](uint32_t id, uint32_t version) -> int {
        if (version > kMaxChunkVersion) return kOk;
        if (id == kCommonChunk) return read_common(reader, true);
        if (id != Traits::kValueChunk) return kOk;
        // The pointers follow the exact order that save writes. For a 3-vector that is 3+1+3+3 =
        // 10 fields, the size of the array. A failing read returns at once, and fields read before
        // it keep their new values.
        float* fields[3 * Traits::kComponents + 1];
        int n = 0;
        for (int i = 0; i < Traits::kComponents; ++i) fields[n++] = Traits::component(value_, i);
        fields[n++] = &increment_;
        for (int i = 0; i < Traits::kComponents; ++i) fields[n++] = Traits::component(min_, i);
        for (int i = 0; i < Traits::kComponents; ++i) fields[n++] = Traits::component(max_, i);
        for (float* field : fields)
            if (int r = reader.read_value(*field); r != kOk) return r;
        return kOk;
    }));
}

// These explicit instantiations match the extern template declarations, so other files use these
// definitions.
template class VectorParameterC<Vector2C>;
template class VectorParameterC<Vector3C>;

// The bool is ignored; the base constructor always adds the animatable flag.
Vector2ParameterC::Vector2ParameterC(ParameterGroupC* parent, std::string_view name, const Vector2C& value, int32_t id,
                                     uint32_t style, bool, const Vector2C& min, const Vector2C& max, float increment)
    : VectorParameterC(parent, name, value, id, style, min, max, increment)
{
}

Vector3ParameterC::Vector3ParameterC(ParameterGroupC* parent, std::string_view name, const Vector3C& value, int32_t id,
                                     uint32_t style, bool, const Vector3C& min, const Vector3C& max, float increment)
    : VectorParameterC(parent, name, value, id, style, min, max, increment)
{
}

}  // namespace lumivera
