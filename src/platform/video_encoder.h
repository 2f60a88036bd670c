#pragma once

#include "platform/row_order.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace lumivera {

struct VideoSettings {
    int width = 0;
    int height = 0;
    double fps = 30.0;
    // Constant-quality factor of the encoder (0 best); negative: the container's default.
    int crf = -1;
};

// Sound for a video: interleaved float samples whose first one belongs to the first frame.
struct AudioClip {
    std::vector<float> samples;
    int sample_rate = 0;
    int channels = 0;
};

// The extensions a video may have, for messages.
inline constexpr const char* kVideoExtensions = ".mp4, .m4v, .mov, .mkv or .webm";

// What encodes a video. FFmpeg's libraries are behind it, in a module of their own
// (platform/video/) that VideoWriter loads only when a video is written: every other run of the
// program starts without loading FFmpeg and the hundred libraries it brings along.
class VideoEncoder {
public:
    virtual ~VideoEncoder() = default;

    // Picks the container and encoders by the name's extension and checks the size; false with
    // one line in `error`. `writes_file`: the container writes a file, so `start` is to be
    // given the name of a temporary file to write instead of `name`.
    virtual bool prepare(const std::filesystem::path& name, const VideoSettings& settings, bool& writes_file,
                         std::string& error) = 0;
    // Opens the encoders and writes the header to `url`. `audio` null or empty: no sound.
    virtual bool start(const std::string& url, std::unique_ptr<AudioClip> audio, std::string& error) = 0;
    virtual bool write_frame(std::span<const uint8_t> rgba, RowOrder rows, std::string& error) = 0;
    // The rest of the sound, the encoders' last packets and the index; the output is complete.
    virtual bool finish(std::string& error) = 0;
    // Lets go of the encoders and the output.
    virtual void close() = 0;

    virtual bool is_open() const = 0;
    virtual int64_t get_frames_written() const = 0;
};

// The function the module exports, making an encoder the caller owns.
inline constexpr const char* kVideoEncoderFactory = "lumivera_new_video_encoder";
using VideoEncoderFactory = VideoEncoder* (*)();

}  // namespace lumivera
