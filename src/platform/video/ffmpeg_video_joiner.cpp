/*
 * Inspects video parts and joins their video streams into one file without re-encoding, adding a
 * sound clip that is encoded afresh. read_part opens a part and records its container tags, a text
 * signature of its video stream, whether it has sound, how many video packets it has and whether
 * the first is a key frame. join reads every part twice. The first pass finds the deepest decoding
 * delay among the parts, and the second copies each video packet into an FfmpegVideoEncoder with
 * its times moved past the parts before it. Sound already in the parts is not copied.
 */
#include "platform/video/ffmpeg_video_joiner.h"

#include "platform/video/ffmpeg_video_encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
}

#include <algorithm>
#include <memory>
#include <string>

namespace lumivera {

namespace {

struct InputCloser {
    void operator()(AVFormatContext* format) const { avformat_close_input(&format); }
};
struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using Input = std::unique_ptr<AVFormatContext, InputCloser>;

std::string error_text(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// The file opened with its video stream found; null with `error` otherwise.
Input open_part(const std::filesystem::path& path, int& video, std::string& error)
{
    av_log_set_level(AV_LOG_ERROR);
    AVFormatContext* raw = nullptr;
    const int opened = avformat_open_input(&raw, path.c_str(), nullptr, nullptr);
    if (opened < 0) {
        error = path.string() + ": cannot open it as a video: " + error_text(opened);
        return nullptr;
    }
    Input input(raw);
    const int found = avformat_find_stream_info(input.get(), nullptr);
    // A failed stream-info read is carried in video as a negative code, so both cases end in the
    // same message.
    video = found < 0 ? found : av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video < 0) {
        error = path.string() + ": no video stream in it";
        return nullptr;
    }
    return input;
}

// The codec and what the decoder is set up from: parts encoded alike have the same bytes here.
std::string stream_signature(const AVStream& stream)
{
    const AVCodecParameters& codec = *stream.codecpar;
    std::string text = std::string(avcodec_get_name(codec.codec_id)) + " " + std::to_string(codec.width) + "x" +
                       std::to_string(codec.height) + " format " + std::to_string(codec.format) + " profile " +
                       std::to_string(codec.profile) + " level " + std::to_string(codec.level) + " extradata ";
    static constexpr char kDigits[] = "0123456789abcdef";
    // Each extradata byte becomes two lowercase hex digits, high nibble first: a byte 0x1f gives
    // "1f".
    for (int i = 0; i < codec.extradata_size; ++i) {
        text += kDigits[codec.extradata[i] >> 4];
        text += kDigits[codec.extradata[i] & 15];
    }
    return text;
}

}  // namespace

bool FfmpegVideoJoiner::read_part(const std::filesystem::path& path, VideoPartFacts& facts, std::string& error)
{
    int video = -1;
    const Input input = open_part(path, video, error);
    if (!input) return false;
    // Cleared only after the part opens, so a part that cannot be opened leaves facts as they
    // were.
    facts = {};
    const AVDictionaryEntry* tag = nullptr;
    // An empty key with AV_DICT_IGNORE_SUFFIX matches every entry, so each tag is listed.
    while ((tag = av_dict_get(input->metadata, "", tag, AV_DICT_IGNORE_SUFFIX)))
        facts.tags.emplace_back(tag->key, tag->value);
    facts.stream = stream_signature(*input->streams[video]);
    for (unsigned i = 0; i < input->nb_streams; ++i)
        if (input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) facts.has_audio = true;
    const std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    if (!packet) {
        error = "out of memory";
        return false;
    }
    for (;;) {
        const int read = av_read_frame(input.get(), packet.get());
        if (read == AVERROR_EOF) break;
        if (read < 0) {
            error = path.string() + ": cannot read it: " + error_text(read);
            return false;
        }
        if (packet->stream_index == video) {
            // Only the first video packet in file order decides starts_on_key_frame.
            if (facts.frames == 0) facts.starts_on_key_frame = (packet->flags & AV_PKT_FLAG_KEY) != 0;
            ++facts.frames;
        }
        av_packet_unref(packet.get());
    }
    return true;
}

bool FfmpegVideoJoiner::join(std::span<const std::filesystem::path> parts, const std::filesystem::path& name,
                             const std::string& url, double fps, std::unique_ptr<AudioClip> audio, std::string& error)
{
    if (parts.empty()) {
        error = "no parts to join";
        return false;
    }
    const std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    if (!packet) {
        error = "out of memory";
        return false;
    }
    // One tick per frame, reduced the same way as in the encoder, so copied times are counted in
    // frames.
    const AVRational frame_time = av_inv_q(av_d2q(fps, 100000));
    // A part's decoding times run one frame apart from its first, which lies as many frames
    // before its first picture as the encoder holds pictures back; a short part may hold back
    // fewer. The joined stream holds back the most any part does, so that every decoding time
    // stays before its picture's and after the one before it.
    int64_t delay = 0;
    // First pass: only each part's first video packet is read. Example: a first dts of -2 frames
    // gives a delay of 2.
    for (const std::filesystem::path& part : parts) {
        int video = -1;
        const Input input = open_part(part, video, error);
        if (!input) return false;
        for (;;) {
            const int read = av_read_frame(input.get(), packet.get());
            // A read error here only ends the search; the copy pass reports it.
            if (read < 0) break;
            const bool first = packet->stream_index == video;
            if (first && packet->dts != AV_NOPTS_VALUE)
                delay = std::max(delay, -av_rescale_q(packet->dts, input->streams[video]->time_base, frame_time));
            av_packet_unref(packet.get());
            if (first) break;
        }
    }
    FfmpegVideoEncoder output;
    // Where each part's pictures start: the frames of the parts before it, counted, never taken
    // from a container's duration, whose rounding would shift every boundary a little.
    int64_t offset = 0;
    for (size_t k = 0; k < parts.size(); ++k) {
        int video = -1;
        const Input input = open_part(parts[k], video, error);
        if (!input) return false;
        const AVStream& stream = *input->streams[video];
        // Only the first part's parameters go into the output's stream, and later parts' packets
        // are written under them. The sound clip goes in here too.
        if (k == 0 && !output.start_copy(name, url, *stream.codecpar, fps, std::move(audio), error)) return false;
        int64_t end = offset;
        int64_t decoded = 0;
        for (;;) {
            const int read = av_read_frame(input.get(), packet.get());
            if (read == AVERROR_EOF) break;
            if (read < 0) {
                error = parts[k].string() + ": cannot read it: " + error_text(read);
                return false;
            }
            if (packet->stream_index != video) {
                av_packet_unref(packet.get());
                continue;
            }
            // From here on, times are in frames.
            av_packet_rescale_ts(packet.get(), stream.time_base, frame_time);
            // A picture needs a time of zero or more to be placed after the parts before it.
            if (packet->pts == AV_NOPTS_VALUE || packet->pts < 0) {
                error = parts[k].string() + ": a picture without a time";
                av_packet_unref(packet.get());
                return false;
            }
            packet->pts += offset;
            // Decoding times are renumbered one frame apart across all parts. Example with delay
            // 2: a 10-frame first part gets dts -2 to 7 and pts 0 to 9, and the second starts at
            // offset 10 with dts 8, straight after 7.
            packet->dts = offset + decoded++ - delay;
            // A part that holds pictures back further than its first packet showed would be
            // decoded after it was due to be shown.
            if (packet->dts > packet->pts) {
                error = parts[k].string() + ": pictures held back further than its first shows";
                av_packet_unref(packet.get());
                return false;
            }
            // One past the latest picture time so far, which is also where write_copied stops the
            // sound.
            end = std::max(end, packet->pts + 1);
            const bool written = output.write_copied(*packet, end, error);
            av_packet_unref(packet.get());
            if (!written) return false;
        }
        // The next part starts right after this one's last picture, counted in frames.
        offset = end;
    }
    // Writes the rest of the sound and the trailer. On any earlier return, the output's destructor
    // closes it.
    return output.finish(error);
}

}  // namespace lumivera

// Exported with C linkage so it can be looked up by name; the caller owns the returned joiner.
extern "C" __attribute__((visibility("default"))) lumivera::VideoJoiner* lumivera_new_video_joiner()
{
    return new lumivera::FfmpegVideoJoiner();
}
