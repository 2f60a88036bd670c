#pragma once

#include "platform/diagnostics.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace lumivera {

class AudioSpectrumC;
struct MonoSamples;

// Feeds a document's audio spectrum from its soundtrack: the whole MP3 decoded to mono samples
// and analysed into the bands effects pulse with. Without a soundtrack, or with one that cannot
// be decoded, the spectrum stays empty (one line to the diagnostics says why) and the demo
// plays on.
class SoundtrackSpectrum {
public:
    // Bands the image effect addresses.
    static constexpr uint32_t kBandCount = 8;

    SoundtrackSpectrum();
    SoundtrackSpectrum(const SoundtrackSpectrum&) = delete;
    SoundtrackSpectrum& operator=(const SoundtrackSpectrum&) = delete;
    // Waits for a worker still running.
    ~SoundtrackSpectrum();

    // Analyses `music` for `spectrum`. With `wait` the levels are in place on return (frames
    // stay deterministic); otherwise a worker thread decodes and frames see no bands until
    // deliver() finds the work done. `stop`, asked while decoding, gives up the analysis
    // silently when it answers true.
    void start(AudioSpectrumC& spectrum, const std::filesystem::path& music, bool wait, Diagnostics diagnostics,
               std::function<bool()> stop = {});
    // As start with `wait`, for a host whose thread must not wait for all of it (a browser's
    // page): advance decodes the soundtrack and makes the levels, a step at a time.
    void start_in_steps(AudioSpectrumC& spectrum, const std::filesystem::path& music, Diagnostics diagnostics);
    // The next step of an analysis in steps: the decoding, or at most `frames` more frames of
    // levels; true once the levels are in place (or nothing is left to make).
    bool advance(uint32_t frames);
    // Hands finished levels to the spectrum; cheap while nothing is pending or still running. An
    // analysis in steps is finished first, so that frames see the same levels however it ran.
    void deliver();

private:
    struct Levels {
        std::vector<std::vector<uint8_t>> bands;
        std::string error;
        bool stopped = false;
    };
    static Levels analyse(std::filesystem::path music, std::function<bool()> stop);
    // The soundtrack's samples, checked for the analysis; false with `levels` saying why.
    static bool decode(const std::string& music, MonoSamples& decoded, Levels& levels,
                       const std::function<bool()>& stop);
    static void keep_levels(const AudioSpectrumC& analysed, Levels& levels);
    // Takes the spectrum and the voice for a new soundtrack; false, having said so, without one.
    bool begin(AudioSpectrumC& spectrum, const std::filesystem::path& music, Diagnostics diagnostics);
    void take(Levels levels);

    struct Steps;

    AudioSpectrumC* spectrum_ = nullptr;
    std::unique_ptr<Steps> steps_;
    Diagnostics diagnostics_;
    std::future<Levels> pending_;
};

}  // namespace lumivera
