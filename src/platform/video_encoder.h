#pragma once

#include "platform/row_order.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace lumivera {

struct VideoSettings {
    int width = 0;
    int height = 0;
    double fps = 30.0;
    // Constant-quality factor of the encoder (0 best); negative: the container's default.
    int crf = -1;
    // Named texts for the container's metadata (a part of a render says what it is a part of).
    std::vector<std::pair<std::string, std::string>> tags{};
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

// What a video file says of itself, for checking that parts of a render belong together.
struct VideoPartFacts {
    std::vector<std::pair<std::string, std::string>> tags;  // the container's metadata
    int64_t frames = 0;                                     // pictures in the video stream
    std::string stream;  // the codec and its parameters; parts encoded alike have the same
    bool has_audio = false;
    bool starts_on_key_frame = false;
};

// Puts the video streams of parts one after the other, packets unchanged, with the sound encoded
// once for the whole span; lives in the video module beside the encoder.
class VideoJoiner {
public:
    virtual ~VideoJoiner() = default;

    // Reads the part's metadata and counts its pictures; false with one line in `error`.
    virtual bool read_part(const std::filesystem::path& path, VideoPartFacts& facts, std::string& error) = 0;
    // Writes `name`'s container to `url`: part k's pictures follow part k - 1's, each part's first
    // starting exactly where the pictures before it end at `fps`, and `audio` (null: none) for the
    // whole. False with one line in `error`.
    virtual bool join(std::span<const std::filesystem::path> parts, const std::filesystem::path& name,
                      const std::string& url, double fps, std::unique_ptr<AudioClip> audio, std::string& error) = 0;
};

// The function the module exports, making an encoder the caller owns.
inline constexpr const char* kVideoEncoderFactory = "lumivera_new_video_encoder";
using VideoEncoderFactory = VideoEncoder* (*)();
// And the one making a joiner.
inline constexpr const char* kVideoJoinerFactory = "lumivera_new_video_joiner";
using VideoJoinerFactory = VideoJoiner* (*)();

}  // namespace lumivera
