/*
 * Holds a level curve per frequency band of a soundtrack and turns it into a current value per
 * band. Levels come from analysis, all at once through analyse or in steps through begin_analysis
 * followed by repeated continue_analysis calls, or from set_bands. load restores only the frame
 * count and save writes nothing. Analysis runs one resonator per band over the samples at 60
 * frames per second of audio. For each frame it stores the band's peak, scaled against a decaying
 * low/high range, as a byte. update maps a time to a fractional frame and blends neighbouring
 * bytes into a value from 0 to 1.
 */
#include "plugins/spectrum/audio_spectrum.h"

#include "core/result.h"
#include "docfile/chunk_reader.h"
#include "timeline/time_context.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>

namespace lumivera {

namespace {

// The stored frame count (after an unused word); the levels themselves are never stored.
constexpr uint32_t kFramesChunk = 0x10;

float bits_to_float(uint32_t bits)
{
    return std::bit_cast<float>(bits);
}

}  // namespace

const ClassDescriptorC& AudioSpectrumC::descriptor()
{
    static const SimpleClassDescriptor<AudioSpectrumC> instance({
        .kind = ClassDescriptorC::kOther,
        .class_id = kClassId,
        .super_class_id = kSuperClassId,
        .name = "Audio Spectrum",
        .description = "Audio Spectrum",
        .help_file = "help://create_scene.html",
    });
    return instance;
}

ObjectC* AudioSpectrumC::create()
{
    // Answers null when the allocation fails.
    return new (std::nothrow) AudioSpectrumC();
}

int AudioSpectrumC::save(ChunkWriterC& writer)
{
    (void)writer;
    return kOk;
}

int AudioSpectrumC::load(ChunkReaderC& reader)
{
    return for_each_chunk(reader, [&](uint32_t id, uint32_t version) -> int {
        // Other chunks, and other versions of this one, are skipped with success.
        if (id != kFramesChunk || version != 1) return kOk;
        int32_t ignored = 0;
        int32_t frames = 0;
        // The unused word comes first, then the frame count.
        int r = reader.read_value(ignored);
        if (r == kOk) r = reader.read_value(frames);
        // Only the count is stored; levels come from analyse, so nothing is allocated here.
        if (r == kOk) {
            // Any analysis in steps stops here, while the bands already held are kept.
            analysis_.reset();
            frame_count_ = frames;
        }
        return r;
    });
}

const uint8_t* AudioSpectrumC::get_band_data(int index) const
{
    // The pointer stays valid only until the bands are replaced.
    if (index < 0 || size_t(index) >= bands_.size()) return nullptr;
    return bands_[size_t(index)].levels.data();
}

float AudioSpectrumC::get_band_value(int index) const
{
    if (index < 0 || size_t(index) >= bands_.size()) return 0.0f;
    return bands_[size_t(index)].value;
}

void AudioSpectrumC::set_bands(std::span<const std::vector<uint8_t>> levels)
{
    analysis_.reset();
    bands_.clear();
    // The first band sets the frame count, and every other band is cut or zero-padded to it: with
    // bands of 100 and 80 levels, the second gains 20 zeros.
    frame_count_ = levels.empty() ? 0 : int32_t(levels.front().size());
    for (const auto& band : levels) {
        Band b;
        b.levels = band;
        b.levels.resize(size_t(frame_count_), 0);
        bands_.push_back(std::move(b));
    }
}

void AudioSpectrumC::update(int32_t time, const TimeContextC* time_context)
{
    if (bands_.empty() || !time_context) return;
    // For example, 4 beat divisions at 120 beats per minute give 480 × 256 / 60 = 2048 ticks per
    // second, so time 3072 is 1.5 seconds, which is frame 90.
    const double ticks_per_second =
        double(time_context->get_beat_divisions() * time_context->get_beats_per_minute()) * (256.0 / 60.0);
    // A tempo without ticks has no position; every band rests.
    const double position = ticks_per_second > 0.0 ? double(time) / ticks_per_second * 60.0 : -1.0;
    const double whole = std::floor(position);
    const float fraction = float(position - whole);
    // Levels exist for [0, frame count); the loaded count may exceed the levels held.
    const int64_t frames = int64_t(bands_.front().levels.size());
    // A negative position, including the -1 used when there are no ticks, or one past the last
    // level sets every band to 0.
    if (!(whole >= 0.0) || whole >= double(frames)) {
        for (Band& band : bands_) band.value = 0.0f;
        return;
    }
    const int64_t p = int64_t(whole);
    // q stops at the last frame, so the final frame holds rather than blending past the end.
    const int64_t q = p + 1 < frames ? p + 1 : frames - 1;
    for (Band& band : bands_) {
        // For example, levels 100 and 200 with fraction 0.25 give 125 / 255 ≈ 0.49.
        band.value = (float(band.levels[size_t(p)]) * (1.0f - fraction) + float(band.levels[size_t(q)]) * fraction) *
                     (1.0f / 255.0f);
    }
}

// Where an analysis in steps stands: the resonator bank and the next frame's samples.
struct AudioSpectrumC::Analysis {
    struct Resonator {
        // a1 and a2 weigh the last two outputs y1 and y2, and k weighs the input sample. level is
        // the smoothed value, low and high are the range it is scaled against, and peak is the
        // largest magnitude in the current frame.
        float a1, a2, k, y1 = 0.0f, y2 = 0.0f;
        float level = 0.0f, low = 1.0f, high = 0.0f, peak = 0.0f;
    };
    const float* samples = nullptr;
    uint32_t sample_count = 0;
    std::vector<Resonator> bank;
    // per_frame is the number of samples per frame, and boundary is the fractional sample position
    // where the current frame ends. next is the first sample not yet fed, and frame is the next
    // frame to fill.
    float per_frame = 0.0f;
    float boundary = 0.0f;
    uint32_t next = 0;
    int32_t frame = 0;
};

AudioSpectrumC::AudioSpectrumC() = default;
AudioSpectrumC::~AudioSpectrumC() = default;

int AudioSpectrumC::analyse(uint32_t band_count, const float* samples, uint32_t sample_count, uint32_t sample_rate,
                            uint32_t tag)
{
    const int r = begin_analysis(band_count, samples, sample_count, sample_rate, tag);
    // The largest count runs every remaining frame at once; the result is that of begin_analysis.
    continue_analysis(std::numeric_limits<uint32_t>::max());
    return r;
}

int AudioSpectrumC::begin_analysis(uint32_t band_count, const float* samples, uint32_t sample_count,
                                   uint32_t sample_rate, uint32_t tag)
{
    analysis_.reset();
    // Tag 0 answers 0 and stops any pending analysis, leaving the bands and frame count as they
    // were.
    if (tag == 0) return 0;
    tag_ = tag;
    bands_.clear();
    // For example, 441000 samples at 44100 Hz give 600 frames.
    const double frames = sample_rate == 0 ? 0.0 : std::floor(double(sample_count) * 60.0 / double(sample_rate));
    // Band counts, rates and lengths of no soundtrack are refused before the levels are
    // allocated (a rate below any MP3's would make more level bytes than sample bytes): the
    // spectrum stays empty.
    if (sample_rate < kMinSampleRate || (!samples && sample_count > 0) || band_count > kMaxBands ||
        frames > double(kMaxFrames)) {
        frame_count_ = 0;
        // A refusal still answers 1, with no bands and frame count 0.
        return 1;
    }
    frame_count_ = int32_t(frames);
    bands_.resize(band_count);
    // Levels start at 0, so frames the samples never reach read as silent.
    for (Band& band : bands_) band.levels.assign(size_t(frame_count_), 0);

    auto analysis = std::make_unique<Analysis>();
    // Only the pointer is kept, so the samples must outlive the analysis in steps.
    analysis->samples = samples;
    analysis->sample_count = sample_count;
    const float r = bits_to_float(0x3F7EBEB9u);
    const float two_r = bits_to_float(0x3FFEBEB9u);
    const float minus_r2 = bits_to_float(0xBF7D7F04u);
    const float one_minus_r = bits_to_float(0x3BA0A3BCu);
    analysis->bank.resize(band_count);
    for (uint32_t i = 0; i < band_count; ++i) {
        const float ratio = float(i) / float(band_count);
        // The centre rises with the square of the band's position: band 0 sits at 40, and the
        // bands spread wider towards the top.
        const float centre = ratio * ratio * bits_to_float(0x46848000u) + 40.0f;
        const double theta = std::numbers::pi * double(centre) / double(sample_rate);
        // a1 follows cos θ, so each band's resonance follows its centre, while a2 and the gain
        // factors are the same for every band.
        const float rho = float(std::cos(theta));
        Analysis::Resonator& res = analysis->bank[i];
        res.a1 = rho * two_r;
        res.a2 = minus_r2;
        res.k = float(std::sqrt(double(((r - 4.0f * rho * rho) + 2.0f) * r + 1.0f))) * one_minus_r;
    }
    // The sample rate divided by 60, matching the frame count above: 44100 Hz gives 735 samples
    // per frame.
    analysis->per_frame = float(sample_rate) * 0.016666668f;
    analysis_ = std::move(analysis);
    return 1;
}

bool AudioSpectrumC::continue_analysis(uint32_t frames)
{
    // With no analysis pending, the work counts as finished.
    if (!analysis_) return true;
    Analysis& a = *analysis_;
    const float keep = bits_to_float(0x3F333333u);
    const float take = bits_to_float(0x3E99999Au);
    const float decay = bits_to_float(0x3F7FF972u);
    const float threshold = bits_to_float(0x38D1B717u);
    const uint32_t band_count = uint32_t(a.bank.size());
    // The step is capped at the frames left: with 600 frames, frame 590 reached and 50 asked for,
    // the run ends at 600.
    const int32_t last = frames >= uint32_t(frame_count_ - a.frame) ? frame_count_ : a.frame + int32_t(frames);
    bool over = a.frame >= frame_count_;
    for (; a.frame < last && !over; ++a.frame) {
        const int32_t m = a.frame;
        for (Analysis::Resonator& res : a.bank) res.peak = 0.0f;
        // The frame's last sample is the boundary, capped at the sample count.
        const uint32_t end = a.boundary >= float(a.sample_count) ? a.sample_count : uint32_t(a.boundary);
        for (uint32_t j = a.next; j < end; ++j) {
            const float x = a.samples[j];
            for (Analysis::Resonator& res : a.bank) {
                // Every resonator sees the same sample, and only the largest output magnitude of
                // the frame is kept.
                const float y = res.y1 * res.a1 + res.y2 * res.a2 + res.k * x;
                res.y2 = res.y1;
                res.y1 = y;
                res.peak = std::max(res.peak, std::fabs(y));
            }
        }
        for (uint32_t i = 0; i < band_count; ++i) {
            Analysis::Resonator& res = a.bank[i];
            // The value jumps straight up to a higher peak, and otherwise eases from the previous
            // level towards the peak.
            float v = res.level * keep + res.peak * take;
            if (res.peak > v) v = res.peak;
            const float d = v - res.level;
            // high decays towards 0 and low towards 1 each frame, so the range narrows unless new
            // values widen it again.
            res.high = res.high * decay;
            res.low = 1.0f - (1.0f - res.low) * decay;
            // A falling value can lower low, and a rising one can raise high.
            if (d < 0.0f && v < res.low) res.low = v;
            if (d >= 0.0f && v > res.high) res.high = v;
            res.high = std::clamp(res.high, 0.0f, 1.0f);
            res.low = std::clamp(res.low, 0.0f, 1.0f);
            res.level = v;
            // The value is rescaled only when the range is wider than the threshold; otherwise it
            // is kept and capped at 1.
            if (res.high - res.low > threshold) {
                v = std::clamp(v, res.low, res.high);
                v = (v - res.low) / (res.high - res.low);
            }
            if (v > 1.0f) v = 1.0f;
            // Stored as a byte from 0 to 255, with the fraction cut off.
            bands_[i].levels[size_t(m)] = uint8_t(std::max(0.0f, v) * 255.0f);
        }
        // boundary stays fractional, so frame lengths vary by one sample when per_frame is not a
        // whole number; next begins where this frame ended.
        a.boundary += a.per_frame;
        a.next = end;
        // The samples ran out: the frames left keep level 0.
        over = !(a.boundary < float(a.sample_count));
    }
    // false means frames remain; once all are done, the analysis state is freed.
    if (!over && a.frame < frame_count_) return false;
    analysis_.reset();
    return true;
}

}  // namespace lumivera
