/*
 * Opens a video file, records the codec, size and pixel format of its video stream, the codec and
 * duration of its audio stream and the container's duration, then decodes every video packet and
 * converts each picture to tightly packed RGBA. If opening, probing or setting up the decoder
 * fails, it returns whatever fields were filled so far, with no frames. The container and decoder
 * are held by unique_ptr with InputCloser and CodecFreer, so each early return closes them.
 */
#pragma once

// Opens a video file as a player would and decodes every picture to RGBA, top row first.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lumivera::test {

// What a player finds in a video file: its streams, and every picture decoded to RGBA.
struct OpenedVideo {
    std::string video_codec;
    int width = 0;
    int height = 0;
    int pixel_format = -1;
    double duration = 0.0;  // seconds, the container's
    std::string audio_codec;
    double audio_duration = 0.0;
    std::vector<std::vector<uint8_t>> frames;
};

struct InputCloser {
    void operator()(AVFormatContext* format) const { avformat_close_input(&format); }
};
struct CodecFreer {
    void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
};

inline double seconds(int64_t value, AVRational base)
{
    // An unknown timestamp counts as 0 seconds; otherwise the value is scaled by the time base,
    // e.g. 90000 in a base of 1/90000 gives 1.0.
    return value == AV_NOPTS_VALUE ? 0.0 : double(value) * av_q2d(base);
}

inline OpenedVideo open_video(const std::string& path)
{
    OpenedVideo video;
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) return video;
    std::unique_ptr<AVFormatContext, InputCloser> format(raw);
    if (avformat_find_stream_info(format.get(), nullptr) < 0) return video;
    video.duration = seconds(format->duration, AV_TIME_BASE_Q);
    int video_index = -1;
    // With several video or audio streams the last of each kind wins, both for the reported fields
    // and for which stream is decoded.
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream& stream = *format->streams[i];
        const AVCodecParameters& parameters = *stream.codecpar;
        if (parameters.codec_type == AVMEDIA_TYPE_VIDEO) {
            video_index = int(i);
            video.video_codec = avcodec_get_name(parameters.codec_id);
            video.width = parameters.width;
            video.height = parameters.height;
            video.pixel_format = parameters.format;
        } else if (parameters.codec_type == AVMEDIA_TYPE_AUDIO) {
            video.audio_codec = avcodec_get_name(parameters.codec_id);
            video.audio_duration = seconds(stream.duration, stream.time_base);
        }
    }
    // Without a video stream the audio fields are still returned, but frames stays empty.
    if (video_index < 0) return video;

    const AVCodecParameters& parameters = *format->streams[video_index]->codecpar;
    std::unique_ptr<AVCodecContext, CodecFreer> decoder(
        avcodec_alloc_context3(avcodec_find_decoder(parameters.codec_id)));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), &parameters) < 0 ||
        avcodec_open2(decoder.get(), nullptr, nullptr) < 0)
        return video;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    auto take_frames = [&] {
        while (avcodec_receive_frame(decoder.get(), frame) == 0) {
            // Four bytes per pixel with a stride of exactly width * 4, so rows carry no padding:
            // 320 x 240 gives 307200 bytes.
            std::vector<uint8_t> rgba(size_t(frame->width) * size_t(frame->height) * 4);
            // A scaler is made for each frame from that frame's own size and format, and input and
            // output sizes match, so only the pixel format changes.
            SwsContext* scaler = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                                                frame->height, AV_PIX_FMT_RGBA, SWS_BICUBIC, nullptr, nullptr, nullptr);
            uint8_t* planes[1] = {rgba.data()};
            const int strides[1] = {frame->width * 4};
            sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
            sws_freeContext(scaler);
            video.frames.push_back(std::move(rgba));
        }
    };
    while (av_read_frame(format.get(), packet) >= 0) {
        // Packets from other streams are dropped, and a packet the decoder refuses is skipped
        // rather than sent again.
        if (packet->stream_index == video_index && avcodec_send_packet(decoder.get(), packet) == 0) take_frames();
        av_packet_unref(packet);
    }
    // A null packet starts draining, so the following take_frames collects pictures the decoder
    // was still holding back.
    avcodec_send_packet(decoder.get(), nullptr);
    take_frames();
    av_frame_free(&frame);
    av_packet_free(&packet);
    return video;
}

}  // namespace lumivera::test
