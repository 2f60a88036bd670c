#pragma once

#include <cstdint>
#include <functional>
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

// Decodes the MP3 file at `path` (a regular file) to its end: the samples are those the file
// holds, whatever length its header states or mpg123 estimates from its first frame. False with
// the reason in `error` when it cannot be opened or decoded, or when `stop`, asked between blocks
// of samples, answers true. In a browser the samples are those the page decoded (platform/web).
bool decode_mp3_mono(const std::string& path, MonoSamples& out, std::string& error,
                     const std::function<bool()>& stop = {});
bool decode_mp3(const std::string& path, InterleavedSamples& out, std::string& error,
                const std::function<bool()>& stop = {});

}  // namespace lumivera
