/*
 * Cuts a fixed-length stretch of interleaved samples out of decoded music, filling whatever falls
 * outside the music with silence, and offers a version that decodes an MP3 first.
 */
#include "app/soundtrack_clip.h"

#include "platform/mp3_samples.h"

#include <algorithm>
#include <cmath>

namespace lumivera {

std::unique_ptr<AudioClip> cut_soundtrack(const InterleavedSamples& music, double start, double duration)
{
    auto clip = std::make_unique<AudioClip>();
    clip->sample_rate = int(music.sample_rate);
    clip->channels = music.channels;
    // With no channels, no sample rate, or a duration that is not above zero (NaN included), the
    // clip comes back empty but carrying the music's format.
    if (music.channels < 1 || music.sample_rate == 0 || !(duration > 0.0)) return clip;
    const size_t channels = size_t(music.channels);
    const int64_t music_frames = int64_t(music.samples.size() / channels);
    // Seconds are rounded to whole frames. At 44100 Hz, start −0.5 gives first −22050, so the
    // clip's first 22050 frames stay silent.
    const int64_t first = std::llround(start * double(music.sample_rate));
    const int64_t count = std::llround(duration * double(music.sample_rate));
    clip->samples.assign(size_t(count) * channels, 0.0f);
    // The overlap of [first, first + count) with the music, copied to its place in the clip.
    const int64_t from = std::clamp<int64_t>(first, 0, music_frames);
    const int64_t to = std::clamp<int64_t>(first + count, 0, music_frames);
    if (to > from)
        std::copy(music.samples.begin() + ptrdiff_t(from * int64_t(channels)),
                  music.samples.begin() + ptrdiff_t(to * int64_t(channels)),
                  clip->samples.begin() + ptrdiff_t((from - first) * int64_t(channels)));
    return clip;
}

std::unique_ptr<AudioClip> soundtrack_clip(const std::string& path, double start, double duration, std::string& error,
                                           const std::function<bool()>& stop)
{
    InterleavedSamples music;
    if (!decode_mp3(path, music, error, stop)) return nullptr;
    return cut_soundtrack(music, start, duration);
}

}  // namespace lumivera
