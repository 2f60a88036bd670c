/*
 * Copies, saves and loads one key of a float curve: up to four channel values with their tangents,
 * ease and TCB factors. The accessors move exactly channel_count_ floats between a caller's buffer
 * and the fixed four-float arrays, so the caller's buffer must be that long. save writes a version
 * byte, the channel count, the values, time, flags and the five factors; load reads them back in
 * that order. Tangents are neither saved nor loaded, so a loaded key keeps whatever tangents it
 * already had.
 */
#include "params/float_key.h"

#include "docfile/chunk_reader.h"
#include "docfile/chunk_writer.h"
#include "params/truncate.h"

#include <algorithm>

namespace lumivera {

namespace {
// For a stored version above this, load returns kOk at once and reads nothing more, so the key
// keeps its previous fields.
constexpr uint8_t kFloatKeyFormVersion = 2;
}

// Clamping keeps every copy_n inside the arrays: a count of 6 becomes 4, and -1 becomes 0.
FloatKeyC::FloatKeyC(int channel_count) : channel_count_(std::clamp(channel_count, 0, kMaxChannels))
{
    set_key_flags(key_flags::kLinear);
}

void FloatKeyC::copy(EditableObjectC* other)
{
    auto* key = dynamic_cast<FloatKeyC*>(other);
    // Null, a key of another class, or this key itself leaves the key unchanged.
    if (!key || key == this) return;
    set_time(key->get_time());
    set_key_flags(key->get_key_flags());
    // The channel count is copied too, so the copy takes the source's shape rather than the one
    // its constructor gave it.
    channel_count_ = key->channel_count_;
    values_ = key->values_;
    in_ = key->in_;
    out_ = key->out_;
    ease_in_ = key->ease_in_;
    ease_out_ = key->ease_out_;
    tension_ = key->tension_;
    continuity_ = key->continuity_;
    bias_ = key->bias_;
}

void FloatKeyC::get_values(float* out) const
{
    // Only the first channel_count_ values are copied, so a key with 0 channels writes nothing to
    // `out`.
    std::copy_n(values_.begin(), channel_count_, out);
}

void FloatKeyC::set_values(const float* in)
{
    std::copy_n(in, channel_count_, values_.begin());
}

void FloatKeyC::get_in_tangents(float* out) const
{
    std::copy_n(in_.begin(), channel_count_, out);
}

void FloatKeyC::set_in_tangents(const float* in)
{
    std::copy_n(in, channel_count_, in_.begin());
}

void FloatKeyC::get_out_tangents(float* out) const
{
    std::copy_n(out_.begin(), channel_count_, out);
}

void FloatKeyC::set_out_tangents(const float* in)
{
    std::copy_n(in, channel_count_, out_.begin());
}

int FloatKeyC::save(ChunkWriterC& writer)
{
    writer.write_value(kFloatKeyFormVersion);
    // The cast to a byte cannot lose data because the count is at most 4.
    writer.write_value(static_cast<uint8_t>(channel_count_));
    for (int i = 0; i < channel_count_; ++i) writer.write_value(values_[size_t(i)]);
    writer.write_value(get_time());
    // The transient mark bit is cleared before the flags are cut to one byte.
    writer.write_value(static_cast<uint8_t>(get_key_flags() & ~key_flags::kTransientMark));
    writer.write_value(ease_in_);
    writer.write_value(ease_out_);
    writer.write_value(tension_);
    writer.write_value(continuity_);
    return writer.write_value(bias_);
}

int FloatKeyC::load(ChunkReaderC& reader)
{
    uint8_t version = 0;
    if (int r = reader.read_value(version); r != kOk) return r;
    if (version > kFloatKeyFormVersion) return kOk;

    uint8_t stored_count = 0;
    if (int r = reader.read_value(stored_count); r != kOk) return r;
    // A count whose floats cannot fit in what is left of the chunk stops the load with the
    // reader's error.
    if (!reader.check_count(stored_count, sizeof(float), "Load Key: value count exceeds the chunk."))
        return reader.get_error();
    // The key keeps the channel count its controller gave it: values beyond it are skipped and
    // missing ones stay 0, so every key of a controller has the same shape.
    for (int i = 0; i < stored_count; ++i) {
        float value = 0.0f;
        if (int r = reader.read_value(value); r != kOk) return r;
        // For example, a stored count of 3 in a 2-channel key reads three floats and keeps the
        // first two.
        if (i < channel_count_) values_[size_t(i)] = value;
    }
    int32_t time = 0;
    uint8_t flags = 0;
    if (int r = reader.read_value(time); r != kOk) return r;
    if (int r = reader.read_value(flags); r != kOk) return r;
    // Time and flags are applied only after both have been read.
    set_time(time);
    set_key_flags(flags);
    // The factors are read in the order save writes them; a failed read returns at once, leaving
    // the factors read before it set.
    for (float* field : {&ease_in_, &ease_out_, &tension_, &continuity_, &bias_})
        if (int r = reader.read_value(*field); r != kOk) return r;
    return kOk;
}

}  // namespace lumivera
