/*
 * Produces per-band level tables for an audio spectrum from a soundtrack, in one of three ways: on
 * the calling thread, on an async worker whose future deliver polls, or in steps driven by
 * advance. Each way decodes through decode, analyses with AudioSpectrumC and copies the bands into
 * a Levels value. take then hands the bands to the spectrum stored by begin, reports the error, or
 * stays silent when the work was stopped. begin runs first in every way, because take uses
 * spectrum_ and diagnostics_.
 */
#include "app/soundtrack_spectrum.h"

#include "platform/mp3_samples.h"
#include "plugins/spectrum/audio_spectrum.h"

#include <chrono>
#include <limits>

namespace lumivera {

// An analysis in steps: the decoded samples and the spectrum that analyses them.
struct SoundtrackSpectrum::Steps {
    MonoSamples decoded;
    AudioSpectrumC analysed;
    std::string music;
    bool decoding_done = false;
};

SoundtrackSpectrum::SoundtrackSpectrum() = default;

SoundtrackSpectrum::~SoundtrackSpectrum()
{
    if (pending_.valid()) pending_.wait();
}

bool SoundtrackSpectrum::decode(const std::string& music, MonoSamples& decoded, Levels& levels,
                                const std::function<bool()>& stop)
{
    if (!decode_mp3_mono(music, decoded, levels.error, stop)) {
        // Marked stopped only when a stop function exists and answers true now. take then stays
        // silent, while any other decode failure keeps its error to be reported.
        levels.stopped = stop && stop();
        return false;
    }
    // The analysis takes a uint32_t sample count, and the casts below rely on this check.
    if (decoded.samples.size() > std::numeric_limits<uint32_t>::max()) {
        levels.error = music + ": the soundtrack is too long to analyse";
        return false;
    }
    return true;
}

void SoundtrackSpectrum::keep_levels(const AudioSpectrumC& analysed, Levels& levels)
{
    for (int i = 0; i < analysed.get_band_count(); ++i) {
        const uint8_t* data = analysed.get_band_data(i);
        // Copies get_frame_count() bytes of each band, so the levels outlive the analyser they
        // came from.
        levels.bands.emplace_back(data, data + analysed.get_frame_count());
    }
}

SoundtrackSpectrum::Levels SoundtrackSpectrum::analyse(std::filesystem::path music, std::function<bool()> stop)
{
    Levels levels;
    MonoSamples decoded;
    if (!decode(music.string(), decoded, levels, stop)) return levels;
    AudioSpectrumC analysed;
    analysed.analyse(kBandCount, decoded.samples.data(), uint32_t(decoded.samples.size()), decoded.sample_rate, 1);
    keep_levels(analysed, levels);
    return levels;
}

bool SoundtrackSpectrum::begin(AudioSpectrumC& spectrum, const std::filesystem::path& music, Diagnostics diagnostics)
{
    spectrum_ = &spectrum;
    diagnostics_ = std::move(diagnostics);
    // A new start drops any unfinished analysis in steps.
    steps_.reset();
    if (!music.empty()) return true;
    diagnostics_.say("Audio spectrum: no soundtrack, the pictures do not pulse with the music");
    return false;
}

void SoundtrackSpectrum::start(AudioSpectrumC& spectrum, const std::filesystem::path& music, bool wait,
                               Diagnostics diagnostics, std::function<bool()> stop)
{
    if (!begin(spectrum, music, std::move(diagnostics))) return;
    if (wait) {
        take(analyse(music, std::move(stop)));
        return;
    }
    // analyse is static and gets its own copies of the path and stop function. The worker touches
    // no member, and its result waits in pending_.
    pending_ = std::async(std::launch::async, analyse, music, std::move(stop));
}

void SoundtrackSpectrum::start_in_steps(AudioSpectrumC& spectrum, const std::filesystem::path& music,
                                        Diagnostics diagnostics)
{
    if (!begin(spectrum, music, std::move(diagnostics))) return;
    steps_ = std::make_unique<Steps>();
    steps_->music = music.string();
}

bool SoundtrackSpectrum::advance(uint32_t frames)
{
    if (!steps_) return true;
    Steps& steps = *steps_;
    // The first step decodes: a step of its own, as long as a few of the analysis.
    if (!steps.decoding_done) {
        steps.decoding_done = true;
        Levels levels;
        // An empty stop function cannot cancel, so a failed decode always ends with an error for
        // take to report.
        if (!decode(steps.music, steps.decoded, levels, {})) {
            steps_.reset();
            take(std::move(levels));
            return true;
        }
        // Only prepares the analysis; each continue_analysis call then makes at most `frames`
        // frames.
        steps.analysed.begin_analysis(kBandCount, steps.decoded.samples.data(), uint32_t(steps.decoded.samples.size()),
                                      steps.decoded.sample_rate, 1);
        return false;
    }
    if (!steps.analysed.continue_analysis(frames)) return false;
    Levels levels;
    keep_levels(steps.analysed, levels);
    // Cleared before take, so later calls to advance return true at once.
    steps_.reset();
    take(std::move(levels));
    return true;
}

void SoundtrackSpectrum::deliver()
{
    // Runs advance until it reports done, with the largest frame count at each step.
    while (steps_ && !advance(std::numeric_limits<uint32_t>::max())) {
    }
    // Polls without blocking. get() empties the future, so later calls find it invalid and return
    // at once.
    if (!pending_.valid() || pending_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    take(pending_.get());
}

void SoundtrackSpectrum::take(Levels levels)
{
    if (levels.stopped) return;
    if (!levels.error.empty()) {
        diagnostics_.say("Audio spectrum: " + levels.error + "; the pictures do not pulse with the music");
        return;
    }
    spectrum_->set_bands(levels.bands);
}

}  // namespace lumivera
