#pragma once

#include "platform/video_encoder.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace lumivera {

// A function the video module exports, the module loaded on the first call; null with the reason
// in `problem`.
void* video_module_function(const char* name, std::string& problem);

// Encodes RGBA frames (and a clip of sound) into a video file: H.264 with AAC in .mp4, .m4v,
// .mov and .mkv, VP9 with Opus in .webm, pictures in yuv420p so that every player opens them. The
// video is written to a hidden temporary file beside its name and renamed when finished; a failed
// or abandoned encode removes it, so the final name never holds a half-written video. The encoder
// is FFmpeg's, in the module liblumivera_video.so beside the executable (or in
// PREFIX/lib/lumivera/modules/ when installed), loaded on the first open.
class VideoWriter {
public:
    VideoWriter();
    ~VideoWriter();
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;

    // The extensions open accepts, for messages.
    static const char* known_extensions() { return kVideoExtensions; }
    // Picks the container and encoders by the extension, creates the file and writes its header.
    // `audio` null or empty: a video without sound. False with one line in `error`.
    bool open(const std::filesystem::path& path, const VideoSettings& settings, std::unique_ptr<AudioClip> audio,
              std::string& error);
    // The next frame: width x height RGBA pixels, `rows` saying which row comes first (the
    // picture is encoded upright either way). The sound up to its end goes into the file
    // alongside.
    bool write_frame(std::span<const uint8_t> rgba, RowOrder rows, std::string& error);
    // The rest of the sound, the encoders' last packets and the file's index; the file is then
    // complete. On failure the file is removed.
    bool finish(std::string& error);
    // Stops and removes the file, when one was started.
    void abandon();

    bool is_open() const { return encoder_ && encoder_->is_open(); }
    int64_t get_frames_written() const { return encoder_ ? encoder_->get_frames_written() : 0; }

private:
    std::unique_ptr<VideoEncoder> encoder_;
    std::filesystem::path target_;  // the file replaced: the name given, or where it links to
    std::string temporary_;
    bool file_created_ = false;  // the temporary file exists
};

}  // namespace lumivera
