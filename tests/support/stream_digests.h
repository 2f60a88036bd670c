/*
 * Decodes every audio and video stream of a file with FFmpeg and reduces the result to values that
 * can be compared: a hex MD5 of each picture, each picture's time in microseconds, and the raw
 * sample bytes. stream_digests opens one decoder per audio or video stream. It feeds each packet
 * it reads to that stream's decoder and collects the frames that come out through the shared take
 * step, then drains every decoder at the end. picture_md5 hashes only the visible bytes of each
 * plane row. A failure before decoding starts returns the result with opened false and empty
 * lists.
 */
#pragma once

// What a video decodes to, reduced to what two files are compared by: an MD5 of each decoded
// picture (as FFmpeg's framemd5 has it), each picture's time, and the decoded sound's bytes.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/md5.h>
#include <libavutil/pixdesc.h>
}

#include "support/decoded_video.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lumivera::test {

struct StreamDigests {
    std::vector<std::string> pictures;   // MD5 of each decoded picture's planes
    std::vector<int64_t> picture_times;  // each picture's time, in microseconds
    std::vector<uint8_t> sound;          // every decoded sample, channel after channel per frame
    bool opened = false;
};

inline std::string picture_md5(const AVFrame& frame)
{
    AVMD5* md5 = av_md5_alloc();
    av_md5_init(md5);
    const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(AVPixelFormat(frame.format));
    // At most three planes are hashed, stopping at the first missing one. Chroma sizes round up,
    // so a frame 641 pixels wide with log2_chroma_w 1 gives chroma rows of 321.
    for (int plane = 0; plane < 3 && frame.data[plane]; ++plane) {
        const int width = plane == 0 ? frame.width : AV_CEIL_RSHIFT(frame.width, format->log2_chroma_w);
        const int height = plane == 0 ? frame.height : AV_CEIL_RSHIFT(frame.height, format->log2_chroma_h);
        // Each row is hashed for width bytes from its start, leaving out the linesize padding, so
        // frames that differ only in stride give equal digests.
        for (int y = 0; y < height; ++y)
            av_md5_update(md5, frame.data[plane] + y * frame.linesize[plane], size_t(width));
    }
    uint8_t digest[16];
    av_md5_final(md5, digest);
    av_free(md5);
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    // Each byte becomes two lowercase hex digits, high nibble first, so the byte 0xa7 becomes
    // "a7".
    for (const uint8_t byte : digest) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

inline StreamDigests stream_digests(const std::string& path)
{
    StreamDigests digests;
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) return digests;
    std::unique_ptr<AVFormatContext, InputCloser> format(raw);
    if (avformat_find_stream_info(format.get(), nullptr) < 0) return digests;
    // Indexed by stream. Slots stay empty for streams that are neither video nor audio, and
    // packets of those streams are dropped in the read loop.
    std::vector<std::unique_ptr<AVCodecContext, CodecFreer>> decoders(format->nb_streams);
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVCodecParameters& parameters = *format->streams[i]->codecpar;
        if (parameters.codec_type != AVMEDIA_TYPE_VIDEO && parameters.codec_type != AVMEDIA_TYPE_AUDIO) continue;
        decoders[i].reset(avcodec_alloc_context3(avcodec_find_decoder(parameters.codec_id)));
        if (!decoders[i] || avcodec_parameters_to_context(decoders[i].get(), &parameters) < 0 ||
            avcodec_open2(decoders[i].get(), nullptr, nullptr) < 0)
            return digests;
        // Gives the decoder the stream's time base for packet times, the same base that take
        // rescales picture times from.
        decoders[i]->pkt_timebase = format->streams[i]->time_base;
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    auto take = [&](unsigned index) {
        AVCodecContext& decoder = *decoders[index];
        // Receives until the decoder has no frame ready, since one packet can yield no frame or
        // several.
        while (avcodec_receive_frame(&decoder, frame) == 0) {
            if (decoder.codec_type == AVMEDIA_TYPE_VIDEO) {
                digests.pictures.push_back(picture_md5(*frame));
                digests.picture_times.push_back(av_rescale_q(
                    frame->best_effort_timestamp, format->streams[index]->time_base, AVRational{1, 1000000}));
            } else {
                const int bytes = av_get_bytes_per_sample(AVSampleFormat(frame->format));
                const bool planar = av_sample_fmt_is_planar(AVSampleFormat(frame->format));
                const int channels = frame->ch_layout.nb_channels;
                for (int plane = 0; plane < (planar ? channels : 1); ++plane) {
                    // Planar audio keeps one channel per plane, and interleaved audio keeps all
                    // channels in plane 0. 1152 stereo samples of 4 bytes give two runs of 4608
                    // bytes when planar, or one run of 9216 bytes when interleaved.
                    const size_t size = size_t(frame->nb_samples) * size_t(bytes) * size_t(planar ? 1 : channels);
                    digests.sound.insert(digests.sound.end(), frame->extended_data[plane],
                                         frame->extended_data[plane] + size);
                }
            }
        }
    };
    while (av_read_frame(format.get(), packet) >= 0) {
        const unsigned index = unsigned(packet->stream_index);
        if (index < decoders.size() && decoders[index] && avcodec_send_packet(decoders[index].get(), packet) == 0)
            take(index);
        av_packet_unref(packet);
    }
    for (unsigned i = 0; i < decoders.size(); ++i) {
        if (!decoders[i]) continue;
        // A null packet puts the decoder into draining mode, so take can collect the frames it
        // still holds back.
        avcodec_send_packet(decoders[i].get(), nullptr);
        take(i);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    // Set only after decoding has run, so a caller can tell an unreadable file from one that
    // decoded to nothing.
    digests.opened = true;
    return digests;
}

}  // namespace lumivera::test
