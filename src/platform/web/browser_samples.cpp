// The soundtrack's samples in a browser: the page decoded the MP3 with Web Audio at the file's own
// sample rate (Module.lumiveraCurrent.soundtrack, of the player the page calls for), so the
// analysis sees what it sees on a desktop.
#include "platform/mp3_samples.h"

#include <emscripten/emscripten.h>

#include <cstdint>

namespace lumivera {

namespace {

// clang-format off
EM_JS(double, decoded_frame_count, (), {
    const track = Module.lumiveraCurrent.soundtrack;
    return track && track.buffer ? track.buffer.length : -1;
});

EM_JS(double, decoded_sample_rate, (), {
    return Module.lumiveraCurrent.soundtrack.buffer.sampleRate;
});

// The channels averaged into `out` (`frames` floats).
EM_JS(void, copy_decoded_mono, (float* out, double frames), {
    const buffer = Module.lumiveraCurrent.soundtrack.buffer;
    const mono = HEAPF32.subarray(out >> 2, (out >> 2) + frames);
    mono.fill(0);
    for (let c = 0; c < buffer.numberOfChannels; ++c) {
        const channel = buffer.getChannelData(c);
        for (let i = 0; i < frames; ++i) mono[i] += channel[i];
    }
    const scale = 1 / buffer.numberOfChannels;
    for (let i = 0; i < frames; ++i) mono[i] *= scale;
});
// clang-format on

}  // namespace

bool decode_mp3_mono(const std::string& path, MonoSamples& out, std::string& error, const std::function<bool()>& stop)
{
    (void)stop;
    const double frames = decoded_frame_count();
    if (frames < 0) {
        error = path + ": the browser could not decode it";
        return false;
    }
    out.samples.resize(size_t(frames));
    out.sample_rate = uint32_t(decoded_sample_rate());
    if (!out.samples.empty()) copy_decoded_mono(out.samples.data(), frames);
    return true;
}

}  // namespace lumivera
