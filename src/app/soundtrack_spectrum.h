#pragma once

#include "platform/diagnostics.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

namespace lumivera {

class AudioSpectrumC;

// Feeds a document's audio spectrum from its soundtrack: the whole MP3 decoded to mono samples
// and analysed into the bands effects pulse with. Without a soundtrack, or with one that cannot
// be decoded, the spectrum stays empty (one line to the diagnostics says why) and the demo
// plays on.
class SoundtrackSpectrum {
public:
    // Bands the image effect addresses.
    static constexpr uint32_t kBandCount = 8;

    SoundtrackSpectrum() = default;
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
    // Hands finished levels to the spectrum; cheap while nothing is pending or still running.
    void deliver();

private:
    struct Levels {
        std::vector<std::vector<uint8_t>> bands;
        std::string error;
        bool stopped = false;
    };
    static Levels analyse(std::filesystem::path music, std::function<bool()> stop);
    void take(Levels levels);

    AudioSpectrumC* spectrum_ = nullptr;
    Diagnostics diagnostics_;
    std::future<Levels> pending_;
};

}  // namespace lumivera
