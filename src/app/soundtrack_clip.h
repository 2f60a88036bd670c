#pragma once

#include "platform/video_writer.h"

#include <functional>
#include <memory>
#include <string>

namespace lumivera {

struct InterleavedSamples;

// The stretch of a soundtrack that plays from `start` seconds for `duration` seconds, as the
// demo clock hears it (0 is the first audible sample). What lies before the music's start or
// after its end is silence, so the clip always lasts exactly `duration`.
std::unique_ptr<AudioClip> cut_soundtrack(const InterleavedSamples& music, double start, double duration);

// Decodes the MP3 at `path` and cuts it; null with the reason in `error` when it cannot be decoded
// or `stop`, asked while decoding, answered true.
std::unique_ptr<AudioClip> soundtrack_clip(const std::string& path, double start, double duration, std::string& error,
                                           const std::function<bool()>& stop = {});

}  // namespace lumivera
