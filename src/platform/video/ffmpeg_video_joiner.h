#pragma once

#include "platform/video_encoder.h"

namespace lumivera {

// Joins parts of a render with FFmpeg's libraries: their packets are copied, never decoded.
class FfmpegVideoJoiner final : public VideoJoiner {
public:
    bool read_part(const std::filesystem::path& path, VideoPartFacts& facts, std::string& error) override;
    bool join(std::span<const std::filesystem::path> parts, const std::filesystem::path& name, const std::string& url,
              double fps, std::unique_ptr<AudioClip> audio, std::string& error) override;
};

}  // namespace lumivera
