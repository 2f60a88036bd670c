#pragma once

#include "platform/video_encoder.h"

struct AVAudioFifo;
struct AVCodecParameters;
struct AVCodecContext;
struct AVFormatContext;
struct AVOutputFormat;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwrContext;
struct SwsContext;

namespace lumivera {

// Encodes RGBA frames (and a clip of sound) through FFmpeg's libraries: H.264 with AAC in .mp4,
// .m4v, .mov and .mkv, VP9 with Opus in .webm, pictures in yuv420p so that every player opens
// them.
class FfmpegVideoEncoder final : public VideoEncoder {
public:
    FfmpegVideoEncoder() = default;
    ~FfmpegVideoEncoder() override;
    FfmpegVideoEncoder(const FfmpegVideoEncoder&) = delete;
    FfmpegVideoEncoder& operator=(const FfmpegVideoEncoder&) = delete;

    bool prepare(const std::filesystem::path& name, const VideoSettings& settings, bool& writes_file,
                 std::string& error) override;
    bool start(const std::string& url, std::unique_ptr<AudioClip> audio, std::string& error) override;
    bool write_frame(std::span<const uint8_t> rgba, RowOrder rows, std::string& error) override;
    bool finish(std::string& error) override;
    void close() override;

    // Instead of encoding pictures: a video stream whose packets come ready-made from another
    // file encoded alike (`video`), for joining parts; `name` picks the container as prepare does.
    bool start_copy(const std::filesystem::path& name, const std::string& url, const AVCodecParameters& video,
                    double fps, std::unique_ptr<AudioClip> audio, std::string& error);
    // A packet of such a stream, its times in frames; `frames_end` is where the pictures written
    // so far end, in frames: the sound is encoded up to there.
    bool write_copied(AVPacket& packet, int64_t frames_end, std::string& error);

    bool is_open() const override { return format_ != nullptr; }
    int64_t get_frames_written() const override { return frames_; }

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

    // The container, its streams, the output file and the header, once prepare has run.
    bool open_output(const std::string& url, std::unique_ptr<AudioClip> audio, std::string& error);
    bool open_copied_video(const AVCodecParameters& video, std::string& error);
    bool open_video(const char* encoder_name, const VideoSettings& settings, std::string& error);
    bool open_audio(const char* encoder_name, std::string& error);
    // Hands `frame` (null: end of stream) to `codec` and writes every packet it gives back.
    bool encode(AVCodecContext& codec, AVStream& stream, AVFrame* frame, std::string& error);
    // Resamples the clip up to `end` seconds (all of it when negative) and encodes every full
    // audio frame; `last` also encodes the remainder.
    bool encode_audio_until(double end, bool last, std::string& error);

    std::filesystem::path path_;
    std::string extension_;
    size_t container_ = 0;  // in the table of containers
    const AVOutputFormat* guessed_ = nullptr;
    VideoSettings settings_;
    std::unique_ptr<AVFormatContext, FormatDeleter> format_;
    std::unique_ptr<AVCodecContext, CodecDeleter> video_;
    std::unique_ptr<AVFrame, FrameDeleter> picture_;
    std::unique_ptr<SwsContext, ScalerDeleter> scaler_;
    AVStream* video_stream_ = nullptr;
    double fps_ = 30.0;
    const AVCodecParameters* copy_from_ = nullptr;  // while starting a copy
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
