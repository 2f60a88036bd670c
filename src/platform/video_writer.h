#pragma once

#include "platform/row_order.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct AVAudioFifo;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwrContext;
struct SwsContext;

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

// Encodes RGBA frames (and a clip of sound) into a video file through FFmpeg's libraries: H.264
// with AAC in .mp4, .m4v, .mov and .mkv, VP9 with Opus in .webm, pictures in yuv420p so that
// every player opens them. The video is written to a hidden temporary file beside its name and
// renamed when finished; a failed or abandoned encode removes it, so the final name never holds
// a half-written video.
class VideoWriter {
public:
    VideoWriter();
    ~VideoWriter();
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;

    // The extensions open accepts, for messages.
    static const char* known_extensions();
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

    bool is_open() const { return format_ != nullptr; }
    int64_t get_frames_written() const { return frames_; }

private:
    struct FormatDeleter {
        void operator()(AVFormatContext* format) const;
    };
    struct CodecDeleter {
        void operator()(AVCodecContext* codec) const;
    };
    struct FrameDeleter {
        void operator()(AVFrame* frame) const;
    };
    struct PacketDeleter {
        void operator()(AVPacket* packet) const;
    };
    struct ScalerDeleter {
        void operator()(SwsContext* scaler) const;
    };
    struct ResamplerDeleter {
        void operator()(SwrContext* resampler) const;
    };
    struct FifoDeleter {
        void operator()(AVAudioFifo* fifo) const;
    };

    bool open_video(const char* encoder_name, const VideoSettings& settings, std::string& error);
    bool open_audio(const char* encoder_name, std::string& error);
    // Hands `frame` (null: end of stream) to `codec` and writes every packet it gives back.
    bool encode(AVCodecContext& codec, AVStream& stream, AVFrame* frame, std::string& error);
    // Resamples the clip up to `end` seconds (all of it when negative) and encodes every full
    // audio frame; `last` also encodes the remainder.
    bool encode_audio_until(double end, bool last, std::string& error);
    void close();

    std::filesystem::path path_;
    std::filesystem::path target_;  // the file replaced: path_, or where it links to
    std::string temporary_;
    bool file_created_ = false;  // the temporary file exists
    std::unique_ptr<AVFormatContext, FormatDeleter> format_;
    std::unique_ptr<AVCodecContext, CodecDeleter> video_;
    std::unique_ptr<AVFrame, FrameDeleter> picture_;
    std::unique_ptr<SwsContext, ScalerDeleter> scaler_;
    AVStream* video_stream_ = nullptr;
    double fps_ = 30.0;
    int64_t frames_ = 0;

    std::unique_ptr<AudioClip> clip_;
    std::unique_ptr<AVCodecContext, CodecDeleter> audio_;
    std::unique_ptr<SwrContext, ResamplerDeleter> resampler_;
    std::unique_ptr<AVAudioFifo, FifoDeleter> fifo_;
    std::unique_ptr<AVFrame, FrameDeleter> converted_;
    std::unique_ptr<AVFrame, FrameDeleter> sound_;
    AVStream* audio_stream_ = nullptr;
    size_t clip_frames_used_ = 0;
    int64_t audio_samples_ = 0;

    std::unique_ptr<AVPacket, PacketDeleter> packet_;
};

}  // namespace lumivera
