#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lumivera {

// A whole soundtrack decoded to one channel of 32-bit float samples (channels averaged), with
// the decoder's start delay and end padding trimmed, so sample 0 is the first audible one.
struct MonoSamples {
    std::vector<float> samples;
    uint32_t sample_rate = 0;
};

// A whole soundtrack as it plays: 32-bit float samples, channels interleaved, trimmed like
// MonoSamples.
struct InterleavedSamples {
    std::vector<float> samples;
    uint32_t sample_rate = 0;
    int channels = 0;
};

// Decodes the MP3 file at `path`; false with the reason in `error` when it cannot be opened or
// decoded.
bool decode_mp3_mono(const std::string& path, MonoSamples& out, std::string& error);
bool decode_mp3(const std::string& path, InterleavedSamples& out, std::string& error);

}  // namespace lumivera
