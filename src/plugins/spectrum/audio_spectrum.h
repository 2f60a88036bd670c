#pragma once

#include "core/class_descriptor.h"
#include "core/class_ids.h"
#include "core/device_interface.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace lumivera {

class TimeContextC;

// Per-band music levels, one byte per 1/60 second, that effects sample at the demo time. The
// document stores only the frame count, so a loaded spectrum has no bands until `analyse` is
// given samples; users skip their modulation while get_band_count answers 0.
class AudioSpectrumC : public DeviceInterfaceC {
public:
    static constexpr ClassId kClassId = class_ids::kAudioSpectrum;
    static constexpr ClassId kSuperClassId{0, 1};
    static constexpr int kFramesPerSecond = 60;
    // The most bands and frames (a day of sound), and the lowest sample rate (an MP3's), that
    // analyse makes levels for.
    static constexpr uint32_t kMaxBands = 256;
    static constexpr uint32_t kMinSampleRate = 8000;
    static constexpr int32_t kMaxFrames = kFramesPerSecond * 60 * 60 * 24;

    static const ClassDescriptorC& descriptor();

    AudioSpectrumC();
    ~AudioSpectrumC() override;

    ObjectC* create() override;
    ClassId get_super_class_id() const override { return kSuperClassId; }
    ClassId get_class_id() const override { return kClassId; }
    const char* get_name() const override { return "Audio Spectrum"; }
    int save(ChunkWriterC& writer) override;
    int load(ChunkReaderC& reader) override;

    // Fills n bands from mono samples with a bank of two-pole resonators; answers 0 without
    // doing anything when `tag` is 0, 1 otherwise. More than kMaxBands bands or kMaxFrames
    // frames, or a rate below kMinSampleRate, leave no bands.
    virtual int analyse(uint32_t band_count, const float* samples, uint32_t sample_count, uint32_t sample_rate,
                        uint32_t tag);
    // The same analysis in steps, for a host that cannot wait for all of it at once (a browser's
    // page): begin_analysis takes what analyse takes (the samples must live until the last
    // step); each continue_analysis makes at most `frames` more frames of levels and answers true
    // once none are left. The levels come out as analyse makes them.
    int begin_analysis(uint32_t band_count, const float* samples, uint32_t sample_count, uint32_t sample_rate,
                       uint32_t tag);
    bool continue_analysis(uint32_t frames);
    virtual int get_band_count() const { return static_cast<int>(bands_.size()); }
    // Band i's levels (frame-count bytes), or null outside the bands.
    virtual const uint8_t* get_band_data(int index) const;
    virtual int get_frame_count() const { return frame_count_; }
    virtual int get_frames_per_second() const { return kFramesPerSecond; }
    // Sets every band's current value for the demo time `time` in ticks.
    virtual void update(int32_t time, const TimeContextC* time_context);
    // Band i's current value 0..1, or 0 outside the bands.
    virtual float get_band_value(int index) const;

    // Replaces the bands with the given level arrays (all of one length, the frame count).
    void set_bands(std::span<const std::vector<uint8_t>> levels);

private:
    struct Band {
        std::vector<uint8_t> levels;
        float value = 0.0f;
    };
    struct Analysis;
    std::vector<Band> bands_;
    int32_t frame_count_ = 0;
    std::unique_ptr<Analysis> analysis_;
    uint32_t tag_ = 0;
};

}  // namespace lumivera
