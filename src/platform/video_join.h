#pragma once

#include "platform/video_encoder.h"

#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace lumivera {

// What a video file says of itself (its metadata, pictures and codec), read by the video module;
// false with one line in `error`.
bool read_video_part(const std::filesystem::path& path, VideoPartFacts& facts, std::string& error);

// Writes `out` from the parts' pictures, unchanged and one part after the other, and `audio` (null:
// none) encoded once for the whole. The file appears under its name only when complete.
bool join_video_parts(std::span<const std::filesystem::path> parts, const std::filesystem::path& out, double fps,
                      std::unique_ptr<AudioClip> audio, std::string& error);

}  // namespace lumivera
