/*
 * Turns RGBA pictures and an interleaved float sound clip into a video file through FFmpeg, or
 * copies ready-encoded video packets from other files and encodes fresh sound alongside them.
 * prepare checks the name and size and picks a row of the container table. start or start_copy
 * then builds the muxer, the video and audio encoders and the output file, and writes the header.
 * Each write_frame or write_copied moves the frame count on and encodes sound up to the same time,
 * so the two streams interleave as they go. finish drains the resampler and both encoders, then
 * writes the trailer.
 */
#include "platform/video/ffmpeg_video_encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <system_error>
#include <vector>

namespace lumivera {

namespace {

// Which container and encoders an extension stands for.
struct Container {
    // Lower-case and with the dot, as lower_extension gives it.
    std::string_view extension;
    const char* video_encoder;
    const char* video_name;
    const char* audio_encoder;
    const char* audio_name;
    // Used when VideoSettings::crf is negative.
    int default_crf;
};

// H.264's 18 and VP9's 31 are about where the encoder's loss stops being visible.
constexpr Container kContainers[] = {
    {".mp4", "libx264", "H.264", "aac", "AAC", 18},        {".m4v", "libx264", "H.264", "aac", "AAC", 18},
    {".mov", "libx264", "H.264", "aac", "AAC", 18},        {".mkv", "libx264", "H.264", "aac", "AAC", 18},
    {".webm", "libvpx-vp9", "VP9", "libopus", "Opus", 31},
};

// Source samples resampled per step; the converted frame is sized for one step.
constexpr int kResampleStep = 1024;
// 192 kb/s, set on AAC and Opus alike.
constexpr int64_t kAudioBitRate = 192000;
constexpr const char* kX264Preset = "ultrafast";

// FFmpeg's message for an error code, written into a buffer of the size FFmpeg reserves for one.
std::string describe(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// The extension as written, folded to lower case so ".MP4" matches the table's ".mp4". The
// unsigned char cast keeps std::tolower away from negative char values.
std::string lower_extension(const std::filesystem::path& path)
{
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// The encoder's rate closest above the source's (48 kHz when it lists none), so nothing is lost.
int pick_sample_rate(const AVCodec& codec, int source)
{
    // Without a list the encoder takes any rate, so the source's rate stands. Example: with a list
    // of 16000, 48000 and 96000, a source of 44100 gives 48000, and a source of 192000 has no rate
    // above it, so 48000 is returned.
    if (!codec.supported_samplerates) return source;
    int best = 0;
    for (const int* rate = codec.supported_samplerates; *rate; ++rate) {
        if (*rate == source) return source;
        if (*rate > source && (best == 0 || *rate < best)) best = *rate;
    }
    return best ? best : 48000;
}

}  // namespace

void FfmpegVideoEncoder::FormatDeleter::operator()(AVFormatContext* format) const
{
    // Only formats that write through their own file handle have one to close. avio_closep nulls
    // pb, so a handle that finish has already closed is not closed twice.
    if (format->pb && !(format->oformat->flags & AVFMT_NOFILE)) avio_closep(&format->pb);
    avformat_free_context(format);
}
void FfmpegVideoEncoder::CodecDeleter::operator()(AVCodecContext* codec) const
{
    avcodec_free_context(&codec);
}
void FfmpegVideoEncoder::FrameDeleter::operator()(AVFrame* frame) const
{
    av_frame_free(&frame);
}
void FfmpegVideoEncoder::PacketDeleter::operator()(AVPacket* packet) const
{
    av_packet_free(&packet);
}
void FfmpegVideoEncoder::ScalerDeleter::operator()(SwsContext* scaler) const
{
    sws_freeContext(scaler);
}
void FfmpegVideoEncoder::ResamplerDeleter::operator()(SwrContext* resampler) const
{
    swr_free(&resampler);
}
void FfmpegVideoEncoder::FifoDeleter::operator()(AVAudioFifo* fifo) const
{
    av_audio_fifo_free(fifo);
}

// Frees whatever is still open, without writing a trailer.
FfmpegVideoEncoder::~FfmpegVideoEncoder()
{
    close();
}

bool FfmpegVideoEncoder::prepare(const std::filesystem::path& path, const VideoSettings& settings, bool& writes_file,
                                 std::string& error)
{
    // Starting over frees anything left from an earlier video. frames_ is reset here rather than
    // in close, so the count stays readable after finish or close.
    close();
    frames_ = 0;
    // The encoders' statistics are not for the person rendering; errors still show.
    av_log_set_level(AV_LOG_ERROR);
    path_ = path;
    settings_ = settings;
    const std::string name = path.string();
    extension_ = lower_extension(path);
    const auto container = std::find_if(std::begin(kContainers), std::end(kContainers),
                                        [&](const Container& c) { return c.extension == extension_; });
    if (container == std::end(kContainers)) {
        error = name + ": unknown video type \"" + extension_ + "\"; use " + kVideoExtensions;
        return false;
    }
    // open_output and open_video use this row for the encoders, their names and the default CRF.
    container_ = size_t(container - std::begin(kContainers));
    // yuv420p halves the chroma in both directions, so each side must be even: 1920x1080 passes,
    // while 1921x1080 or 1x1 is refused.
    if (settings.width < 2 || settings.height < 2 || settings.width % 2 || settings.height % 2) {
        error = name + ": yuv420p video needs an even width and height, not " + std::to_string(settings.width) + "x" +
                std::to_string(settings.height) + "; give one with --size";
        return false;
    }
    // The container is the final name's, whatever file the muxer is given to write.
    guessed_ = av_guess_format(nullptr, name.c_str(), nullptr);
    if (!guessed_) {
        error = name + ": FFmpeg has no " + extension_ + " writer";
        return false;
    }
    // Tells the caller whether a real file must be given to start; formats flagged AVFMT_NOFILE
    // handle their own output.
    writes_file = !(guessed_->flags & AVFMT_NOFILE);
    return true;
}

bool FfmpegVideoEncoder::start(const std::string& url, std::unique_ptr<AudioClip> audio, std::string& error)
{
    // Cleared so that open_output builds a picture encoder rather than a copied stream.
    copy_from_ = nullptr;
    return open_output(url, std::move(audio), error);
}

bool FfmpegVideoEncoder::start_copy(const std::filesystem::path& name, const std::string& url,
                                    const AVCodecParameters& video, double fps, std::unique_ptr<AudioClip> audio,
                                    std::string& error)
{
    bool writes_file = false;
    // Width, height and rate come from the copied stream. A CRF of -1 and no tags are given, since
    // nothing is re-encoded and no metadata is added.
    if (!prepare(name, VideoSettings{video.width, video.height, fps, -1, {}}, writes_file, error)) return false;
    // Held only while open_output runs, because it points into the caller's data.
    copy_from_ = &video;
    const bool opened = open_output(url, std::move(audio), error);
    copy_from_ = nullptr;
    return opened;
}

bool FfmpegVideoEncoder::open_copied_video(const AVCodecParameters& video, std::string& error)
{
    // Copied packets arrive with times in frames; write_copied uses fps_ to convert them.
    fps_ = settings_.fps;
    // av_d2q keeps the numerator and denominator within 100000: 30 becomes 30/1, and 29.97 becomes
    // 2997/100.
    const AVRational rate = av_d2q(settings_.fps, 100000);
    video_stream_ = avformat_new_stream(format_.get(), nullptr);
    if (!video_stream_ || avcodec_parameters_copy(video_stream_->codecpar, &video) < 0) {
        error = "out of memory";
        return false;
    }
    // A tag from the source container may not fit this one; zero lets the muxer choose its own.
    video_stream_->codecpar->codec_tag = 0;
    // One tick per frame. The muxer may replace this base when the header is written.
    video_stream_->time_base = av_inv_q(rate);
    video_stream_->avg_frame_rate = rate;
    return true;
}

bool FfmpegVideoEncoder::write_copied(AVPacket& packet, int64_t frames_end, std::string& error)
{
    if (!format_ || !video_stream_) {
        error = "the video is not open";
        return false;
    }
    // Packet times in frames are scaled to the stream's base as it stands after the header. The
    // rate is reduced the same way as the joiner's frame time, so the two agree.
    av_packet_rescale_ts(&packet, av_inv_q(av_d2q(fps_, 100000)), video_stream_->time_base);
    packet.stream_index = video_stream_->index;
    // A byte position in the source file means nothing in this one.
    packet.pos = -1;
    const int written = av_interleaved_write_frame(format_.get(), &packet);
    if (written < 0) {
        error = "cannot write " + path_.string() + ": " + describe(written);
        return false;
    }
    // Packets arrive in decoding order, so frames_ follows the caller's end of pictures rather
    // than a packet count.
    frames_ = frames_end;
    // Sound is encoded up to the same time: frames_end 60 at 30 fps encodes the clip to 2 seconds.
    return !audio_ || encode_audio_until(double(frames_) / fps_, false, error);
}

bool FfmpegVideoEncoder::open_output(const std::string& url, std::unique_ptr<AudioClip> audio, std::string& error)
{
    const std::string name = path_.string();
    const Container& container = kContainers[container_];
    AVFormatContext* format = nullptr;
    // A missing guess, because prepare did not run or failed, ends here as an unknown writer.
    if (!guessed_ || avformat_alloc_output_context2(&format, guessed_, nullptr, url.c_str()) < 0 || !format) {
        error = name + ": FFmpeg has no " + extension_ + " writer";
        // Each failure calls close, which frees whatever part of the output was built, so is_open
        // turns false.
        close();
        return false;
    }
    format_.reset(format);
    // One packet is reused for every encoder output.
    packet_.reset(av_packet_alloc());
    if (!packet_) {
        error = "out of memory";
        close();
        return false;
    }
    // The open helpers leave error empty only when this FFmpeg lacks the encoder; the generic
    // message is filled in then.
    if (copy_from_ ? !open_copied_video(*copy_from_, error) : !open_video(container.video_encoder, settings_, error)) {
        if (error.empty())
            error =
                name + ": this FFmpeg has no " + container.video_name + " encoder (" + container.video_encoder + ")";
        close();
        return false;
    }
    // A clip with no channels or no rate gives a video without sound. Otherwise the encoder owns
    // the clip until close.
    if (audio && audio->channels > 0 && audio->sample_rate > 0) {
        clip_ = std::move(audio);
        if (!open_audio(container.audio_encoder, error)) {
            if (error.empty())
                error = name + ": this FFmpeg has no " + container.audio_name + " encoder (" + container.audio_encoder +
                        ")";
            close();
            return false;
        }
    }

    // The file is opened after the streams exist and before the header is written.
    if (!(guessed_->flags & AVFMT_NOFILE)) {
        const int opened = avio_open(&format_->pb, url.c_str(), AVIO_FLAG_WRITE);
        if (opened < 0) {
            error = "cannot write " + name + ": " + describe(opened);
            close();
            return false;
        }
    }
    AVDictionary* options = nullptr;
    // The index at the front: players on the web start before the whole file has arrived. The
    // muxer reads the file back for it, which is why it writes a real file.
    // Tags of our own need the muxer's free-form metadata there.
    const bool quicktime = extension_ == ".mp4" || extension_ == ".m4v" || extension_ == ".mov";
    if (quicktime)
        av_dict_set(&options, "movflags", settings_.tags.empty() ? "+faststart" : "+faststart+use_metadata_tags", 0);
    // A later tag with the same key replaces an earlier one.
    for (const auto& [key, value] : settings_.tags) av_dict_set(&format_->metadata, key.c_str(), value.c_str(), 0);
    const int header = avformat_write_header(format_.get(), &options);
    // Options the muxer did not take are left in the dictionary and dropped here.
    av_dict_free(&options);
    if (header < 0) {
        error = "cannot write " + name + ": " + describe(header);
        close();
        return false;
    }
    return true;
}

bool FfmpegVideoEncoder::open_video(const char* encoder_name, const VideoSettings& settings, std::string& error)
{
    // Returns false with error still empty, which is the case open_output words as a missing
    // encoder.
    const AVCodec* codec = avcodec_find_encoder_by_name(encoder_name);
    if (!codec) return false;
    video_.reset(avcodec_alloc_context3(codec));
    picture_.reset(av_frame_alloc());
    if (!video_ || !picture_) {
        error = "out of memory";
        return false;
    }
    fps_ = settings.fps;
    // The codec counts time in frames: at 30 fps the base is 1/30, so a picture's pts is its
    // index.
    const AVRational rate = av_d2q(settings.fps, 100000);
    video_->width = settings.width;
    video_->height = settings.height;
    video_->pix_fmt = AV_PIX_FMT_YUV420P;
    video_->time_base = av_inv_q(rate);
    video_->framerate = rate;
    // The scaler's default conversion is BT.601 with limited range; say so in the stream.
    video_->colorspace = AVCOL_SPC_SMPTE170M;
    video_->color_primaries = AVCOL_PRI_SMPTE170M;
    video_->color_trc = AVCOL_TRC_SMPTE170M;
    video_->color_range = AVCOL_RANGE_MPEG;
    // Containers that keep codec setup in their header get it from the encoder as extradata.
    if (format_->oformat->flags & AVFMT_GLOBALHEADER) video_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    // A negative CRF picks the container's default: 18 for H.264, 31 for VP9.
    const int crf = settings.crf >= 0 ? settings.crf : kContainers[container_].default_crf;
    AVDictionary* options = nullptr;
    av_dict_set_int(&options, "crf", crf, 0);
    if (codec->id == AV_CODEC_ID_H264) {
        // Throughput for a capture: the encoder keeps pace with drawing on a machine that draws
        // on the same cores. The quality is the CRF's at any preset; the fastest spends about a
        // fifth more bytes on it than the next.
        av_dict_set(&options, "preset", kX264Preset, 0);
    }
    if (codec->id == AV_CODEC_ID_VP9) {
        // Constant quality needs the bit-rate limit off; row threads make it bearable to wait for.
        video_->bit_rate = 0;
        av_dict_set(&options, "row-mt", "1", 0);
        av_dict_set(&options, "deadline", "good", 0);
        av_dict_set(&options, "cpu-used", "4", 0);
    }
    // Options the encoder does not recognize stay in the dictionary and are freed unused.
    const int opened = avcodec_open2(video_.get(), codec, &options);
    av_dict_free(&options);
    if (opened < 0) {
        error = path_.string() + ": the " + encoder_name + " encoder refused " + std::to_string(settings.width) + "x" +
                std::to_string(settings.height) + " at " + std::to_string(settings.fps) + " fps: " + describe(opened);
        return false;
    }
    video_stream_ = avformat_new_stream(format_.get(), nullptr);
    // Parameters are copied only after avcodec_open2, once the encoder has produced its extradata.
    if (!video_stream_ || avcodec_parameters_from_context(video_stream_->codecpar, video_.get()) < 0) {
        error = "out of memory";
        return false;
    }
    // The muxer may change this base in avformat_write_header; encode rescales every packet to
    // whatever it ends up as.
    video_stream_->time_base = video_->time_base;
    video_stream_->avg_frame_rate = rate;

    // One frame is reused for every picture; its buffer is allocated once here.
    picture_->format = video_->pix_fmt;
    picture_->width = settings.width;
    picture_->height = settings.height;
    if (av_frame_get_buffer(picture_.get(), 0) < 0) {
        error = "out of memory";
        return false;
    }
    // Same size in and out: only RGBA to yuv420p, with bicubic filtering for the halved chroma.
    scaler_.reset(sws_getContext(settings.width, settings.height, AV_PIX_FMT_RGBA, settings.width, settings.height,
                                 AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!scaler_) {
        error = "the picture converter cannot start";
        return false;
    }
    return true;
}

bool FfmpegVideoEncoder::open_audio(const char* encoder_name, std::string& error)
{
    const AVCodec* codec = avcodec_find_encoder_by_name(encoder_name);
    if (!codec) return false;
    audio_.reset(avcodec_alloc_context3(codec));
    if (!audio_) {
        error = "out of memory";
        return false;
    }
    // The encoder's first listed format; planar float when it lists none.
    audio_->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
    audio_->sample_rate = pick_sample_rate(*codec, clip_->sample_rate);
    // At most stereo: a clip with 6 channels is mixed down to 2 by the resampler.
    av_channel_layout_default(&audio_->ch_layout, std::min(clip_->channels, 2));
    audio_->bit_rate = kAudioBitRate;
    // Sound counts time in samples, so a frame's pts is the number of samples before it.
    audio_->time_base = AVRational{1, audio_->sample_rate};
    if (format_->oformat->flags & AVFMT_GLOBALHEADER) audio_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int opened = avcodec_open2(audio_.get(), codec, nullptr);
    if (opened < 0) {
        error = path_.string() + ": the " + encoder_name + " encoder refused the sound: " + describe(opened);
        return false;
    }
    audio_stream_ = avformat_new_stream(format_.get(), nullptr);
    if (!audio_stream_ || avcodec_parameters_from_context(audio_stream_->codecpar, audio_.get()) < 0) {
        error = "out of memory";
        return false;
    }
    audio_stream_->time_base = audio_->time_base;

    AVChannelLayout source;
    // The clip is taken as interleaved 32-bit float in the default layout for its channel count.
    // This local layout is freed once swr_alloc_set_opts2 has copied it.
    av_channel_layout_default(&source, clip_->channels);
    SwrContext* resampler = nullptr;
    const int made = swr_alloc_set_opts2(&resampler, &audio_->ch_layout, audio_->sample_fmt, audio_->sample_rate,
                                         &source, AV_SAMPLE_FMT_FLT, clip_->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&source);
    resampler_.reset(resampler);
    if (made < 0 || swr_init(resampler_.get()) < 0) {
        error = "the sound converter cannot start";
        return false;
    }
    // An encoder that reports no frame size gets frames of kResampleStep samples.
    const int frame_size = audio_->frame_size > 0 ? audio_->frame_size : kResampleStep;
    // Four frames is only the starting capacity; av_audio_fifo_write enlarges it as needed.
    fifo_.reset(av_audio_fifo_alloc(audio_->sample_fmt, audio_->ch_layout.nb_channels, 4 * frame_size));
    converted_.reset(av_frame_alloc());
    sound_.reset(av_frame_alloc());
    if (!fifo_ || !converted_ || !sound_) {
        error = "out of memory";
        return false;
    }
    // One resampling step at most; the resampler keeps anything beyond for the next.
    converted_->format = audio_->sample_fmt;
    // One step's output, rounded up, plus a margin for samples the resampler released late: 1024
    // samples from 44100 Hz to 48000 Hz gives 1115 + 64 = 1179.
    converted_->nb_samples =
        int(av_rescale_rnd(kResampleStep, audio_->sample_rate, clip_->sample_rate, AV_ROUND_UP)) + 64;
    av_channel_layout_copy(&converted_->ch_layout, &audio_->ch_layout);
    sound_->format = audio_->sample_fmt;
    // Holds one encoder frame. encode_audio_until shrinks nb_samples for a short last frame and
    // then restores it.
    sound_->nb_samples = frame_size;
    sound_->sample_rate = audio_->sample_rate;
    av_channel_layout_copy(&sound_->ch_layout, &audio_->ch_layout);
    if (av_frame_get_buffer(converted_.get(), 0) < 0 || av_frame_get_buffer(sound_.get(), 0) < 0) {
        error = "out of memory";
        return false;
    }
    return true;
}

bool FfmpegVideoEncoder::write_frame(std::span<const uint8_t> rgba, RowOrder rows, std::string& error)
{
    // A copy started by start_copy has no video encoder, so it cannot take pictures here.
    if (!format_ || !video_) {
        error = "the video is not open";
        return false;
    }
    const int width = video_->width;
    const int height = video_->height;
    // Rows are taken as tightly packed at width × 4 bytes; any bytes beyond the last row are
    // ignored.
    if (rgba.size() < size_t(width) * size_t(height) * 4) {
        error = path_.string() + ": a frame of the wrong size";
        return false;
    }
    // The encoder may still hold the last picture; then it gets a fresh buffer.
    if (av_frame_make_writable(picture_.get()) < 0) {
        error = "out of memory";
        return false;
    }
    // Bottom-first rows are read upwards from the last one: the scaler walks a negative stride,
    // so the frame is turned upright without a copy.
    const size_t row_bytes = size_t(width) * 4;
    const bool bottom_first = rows == RowOrder::kBottomFirst;
    // Example: width 4 and height 3 give 16-byte rows, so reading starts at byte 32 with a stride
    // of -16 and the last row comes out first.
    const uint8_t* source[1] = {bottom_first ? rgba.data() + row_bytes * size_t(height - 1) : rgba.data()};
    const int stride[1] = {bottom_first ? -width * 4 : width * 4};
    sws_scale(scaler_.get(), source, stride, 0, height, picture_->data, picture_->linesize);
    // In frames, the codec's time base.
    picture_->pts = frames_;
    if (!encode(*video_, *video_stream_, picture_.get(), error)) return false;
    // Counts only pictures the encoder accepted.
    ++frames_;
    return !audio_ || encode_audio_until(double(frames_) / fps_, false, error);
}

bool FfmpegVideoEncoder::encode_audio_until(double end, bool last, std::string& error)
{
    // The clip holds interleaved floats, so one clip frame is one sample per channel.
    const size_t channels = size_t(clip_->channels);
    const size_t clip_frames = clip_->samples.size() / channels;
    // A negative end takes the whole clip. Otherwise the end in seconds is rounded up to clip
    // frames and capped by the clip's length: 1/30 s at 44100 Hz gives 1470.
    const size_t wanted =
        end < 0.0 ? clip_frames : std::min(clip_frames, size_t(std::ceil(end * double(clip_->sample_rate))));
    for (;;) {
        int got = 0;
        if (clip_frames_used_ < wanted) {
            // At most kResampleStep frames per call, so converted_ always has room: 1470 frames
            // wanted are split into 1024 and 446.
            const int step = int(std::min<size_t>(kResampleStep, wanted - clip_frames_used_));
            const uint8_t* input[1] = {
                reinterpret_cast<const uint8_t*>(clip_->samples.data() + clip_frames_used_ * channels)};
            got = swr_convert(resampler_.get(), converted_->data, converted_->nb_samples, input, step);
            clip_frames_used_ += size_t(step);
        } else if (last) {
            // With the clip used up on the last call, null input drains what the resampler still
            // holds, until it returns 0.
            got = swr_convert(resampler_.get(), converted_->data, converted_->nb_samples, nullptr, 0);
        }
        if (got < 0) {
            error = "the sound converter failed: " + describe(got);
            return false;
        }
        if (got > 0 && av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(converted_->data), got) < got) {
            error = "out of memory";
            return false;
        }
        // Full frames are encoded as soon as they gather. A partial frame is encoded only once the
        // last call has drained the resampler.
        while (av_audio_fifo_size(fifo_.get()) >= sound_->nb_samples ||
               (last && got == 0 && av_audio_fifo_size(fifo_.get()) > 0)) {
            if (av_frame_make_writable(sound_.get()) < 0) {
                error = "out of memory";
                return false;
            }
            // The last frame may be short; encoders pad it themselves.
            const int full = sound_->nb_samples;
            const int count = av_audio_fifo_read(fifo_.get(), reinterpret_cast<void**>(sound_->data),
                                                 std::min(av_audio_fifo_size(fifo_.get()), full));
            sound_->nb_samples = count;
            // Counts the samples already sent, in the 1/sample_rate base.
            sound_->pts = audio_samples_;
            audio_samples_ += count;
            const bool encoded = encode(*audio_, *audio_stream_, sound_.get(), error);
            sound_->nb_samples = full;
            if (!encoded) return false;
        }
        // Returns once the clip is used up to end and, on the last call, the resampler gives
        // nothing more; otherwise another step is resampled.
        if (clip_frames_used_ >= wanted && (!last || got == 0)) return true;
    }
}

bool FfmpegVideoEncoder::encode(AVCodecContext& codec, AVStream& stream, AVFrame* frame, std::string& error)
{
    // A null frame tells the encoder the stream is over; the loop then takes every packet it still
    // holds.
    int sent = avcodec_send_frame(&codec, frame);
    if (sent < 0) {
        error = path_.string() + ": the encoder failed: " + describe(sent);
        return false;
    }
    for (;;) {
        const int received = avcodec_receive_packet(&codec, packet_.get());
        // EAGAIN means the encoder wants more input, and EOF means a flushed encoder is empty;
        // both end this call successfully.
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return true;
        if (received < 0) {
            error = path_.string() + ": the encoder failed: " + describe(received);
            return false;
        }
        // Packets come in the codec's base and are scaled to the stream's, which the muxer may
        // have chosen.
        av_packet_rescale_ts(packet_.get(), codec.time_base, stream.time_base);
        packet_->stream_index = stream.index;
        const int written = av_interleaved_write_frame(format_.get(), packet_.get());
        if (written < 0) {
            error = "cannot write " + path_.string() + ": " + describe(written);
            return false;
        }
    }
}

bool FfmpegVideoEncoder::finish(std::string& error)
{
    if (!format_ || !video_stream_) {
        error = "the video is not open";
        return false;
    }
    // Sound goes first, to the clip's end with the resampler drained, and then each encoder is
    // flushed. The && chain stops at the first failure and keeps its message.
    bool done = (!audio_ || encode_audio_until(-1.0, true, error)) &&
                (!video_ || encode(*video_, *video_stream_, nullptr, error)) &&
                (!audio_ || encode(*audio_, *audio_stream_, nullptr, error));
    if (done) {
        // The trailer is written only when everything before it succeeded.
        const int trailer = av_write_trailer(format_.get());
        if (trailer < 0) {
            error = "cannot write " + path_.string() + ": " + describe(trailer);
            done = false;
        }
    }
    // Closing the file reports write errors still held in its buffer. On success the context stays
    // open until close, the destructor or the next prepare.
    if (done && format_->pb) {
        const int closed = avio_closep(&format_->pb);
        if (closed < 0) {
            error = "cannot write " + path_.string() + ": " + describe(closed);
            done = false;
        }
    }
    // Failure frees everything; success keeps format_, so is_open stays true.
    if (!done) close();
    return done;
}

void FfmpegVideoEncoder::close()
{
    // frames_, fps_ and the prepared name, container and settings are kept; everything FFmpeg
    // allocated is freed.
    format_.reset();
    video_.reset();
    picture_.reset();
    scaler_.reset();
    video_stream_ = nullptr;
    audio_.reset();
    resampler_.reset();
    fifo_.reset();
    converted_.reset();
    sound_.reset();
    audio_stream_ = nullptr;
    clip_.reset();
    packet_.reset();
    clip_frames_used_ = 0;
    audio_samples_ = 0;
}

}  // namespace lumivera

// Exported with C linkage so it can be looked up by name; the caller owns the returned encoder.
extern "C" __attribute__((visibility("default"))) lumivera::VideoEncoder* lumivera_new_video_encoder()
{
    return new lumivera::FfmpegVideoEncoder();
}
