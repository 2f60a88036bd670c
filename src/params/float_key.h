#pragma once

#include "timeline/time_key.h"

#include <array>
#include <cstdint>

namespace lumivera {

// A key of a value curve: up to four channel values with their tangents, ease and TCB factors.
// The arrays have room for four channels whatever the channel count, so a key never allocates
// and a controller can read any of its four channels safely.
class FloatKeyC : public TimeKeyC {
public:
    static constexpr int kMaxChannels = 4;

    // `channel_count` is clamped to [0, 4]. New keys are linear until their creator says otherwise.
    explicit FloatKeyC(int channel_count = 0);

    ObjectC* create() override { return new FloatKeyC(channel_count_); }
    void copy(EditableObjectC* other) override;
    void restore(EditableObjectC* other) override { copy(other); }
    int save(ChunkWriterC& writer) override;
    int load(ChunkReaderC& reader) override;

    virtual float get_ease_in() const { return ease_in_; }
    virtual float get_ease_out() const { return ease_out_; }
    virtual float get_tension() const { return tension_; }
    virtual float get_continuity() const { return continuity_; }
    virtual float get_bias() const { return bias_; }
    virtual void set_ease_in(float value) { ease_in_ = value; }
    virtual void set_ease_out(float value) { ease_out_ = value; }
    virtual void set_tension(float value) { tension_ = value; }
    virtual void set_continuity(float value) { continuity_ = value; }
    virtual void set_bias(float value) { bias_ = value; }
    // Each copies `channel_count` floats.
    virtual void get_values(float* out) const;
    virtual void set_values(const float* in);
    virtual void get_in_tangents(float* out) const;
    virtual void set_in_tangents(const float* in);
    virtual void get_out_tangents(float* out) const;
    virtual void set_out_tangents(const float* in);

    int get_channel_count() const { return channel_count_; }

    // Direct access for evaluation and tangent computation: always four floats.
    const float* values() const { return values_.data(); }
    const float* in_tangents() const { return in_.data(); }
    const float* out_tangents() const { return out_.data(); }
    float* in_tangents() { return in_.data(); }
    float* out_tangents() { return out_.data(); }

private:
    using Channels = std::array<float, kMaxChannels>;

    int channel_count_;
    Channels values_{};
    Channels in_{};
    Channels out_{};
    float ease_in_ = 0.0f;
    float ease_out_ = 0.0f;
    float tension_ = 0.0f;
    float continuity_ = 0.0f;
    float bias_ = 0.0f;
};

}  // namespace lumivera
