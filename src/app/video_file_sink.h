#pragma once

#include "app/frame_sink.h"
#include "platform/video_writer.h"

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lumivera {

// Encodes the frames into a video file. take_frame only reads the frame back; a worker thread
// encodes while the next frames are drawn. A video that is not finished (a failure, or the sink
// destroyed before finish) is removed, never left half-written.
class VideoFileSink final : public FileFrameSink {
public:
    VideoFileSink() = default;
    ~VideoFileSink() override;
    VideoFileSink(const VideoFileSink&) = delete;
    VideoFileSink& operator=(const VideoFileSink&) = delete;

    // Creates the file and starts the worker; false with one line in `error`.
    bool open(const std::filesystem::path& path, const VideoSettings& settings, std::unique_ptr<AudioClip> audio,
              std::string& error);

    bool take_frame(DeviceDriverC& device, size_t index, int32_t time) override;
    bool finish() override;
    size_t get_frames_written() const override;
    std::string get_failure() const override;

private:
    // A read-back frame; the pixels are kept for the next one.
    struct Slot {
        bool full = false;
        std::vector<uint8_t> rgba;
    };

    void work();
    void stop_worker();

    VideoWriter writer_;
    std::string path_;
    int width_ = 0;
    int height_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    // Frames go round the slots in order: the worker encodes slot k while frame k + 1 is drawn.
    std::vector<Slot> slots_;
    size_t taken_ = 0;
    size_t encoded_ = 0;
    bool stopping_ = false;
    bool failed_ = false;
    std::string failure_;
    std::thread worker_;
};

}  // namespace lumivera
