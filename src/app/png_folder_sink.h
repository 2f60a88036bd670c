#pragma once

#include "app/frame_sink.h"
#include "platform/png_encoder.h"

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lumivera {

// Writes each frame to FOLDER/frame_NNNNNN.png (six digits or more, the frame's index), top row
// first as the screen shows it. The folder must exist. Each file is written under a hidden
// temporary name (.frame_NNNNNN.png.tmp) and renamed when complete, so that a frame's name only
// ever holds a whole frame, whatever stops the render.
//
// Without workers each frame is compressed and written before take_frame returns. With workers
// take_frame only reads the frame back: the workers compress while the next frames are drawn,
// and the files are still written one after another in the order the frames came, so an
// interrupted render leaves an unbroken run of frames.
class PngFolderSink final : public FileFrameSink {
public:
    // `png_level`: PngEncoder's compression level.
    explicit PngFolderSink(const std::filesystem::path& folder, int workers = 0,
                           int png_level = PngEncoder::kDefaultLevel);
    // Drops frames not yet written.
    ~PngFolderSink() override;
    PngFolderSink(const PngFolderSink&) = delete;
    PngFolderSink& operator=(const PngFolderSink&) = delete;

    bool take_frame(DeviceDriverC& device, size_t index, int32_t time) override;
    bool finish() override;
    size_t get_frames_written() const override;
    std::string get_failure() const override;

    // The file a frame goes to; valid until the next call.
    const std::string& frame_path(size_t index);
    // After a refused frame: its file and why it was not written.
    const std::string& get_failed_path() const { return path_; }
    const std::string& get_problem() const { return problem_; }

private:
    // One frame on its way through the workers. Buffers are kept and reused.
    struct Slot {
        enum State { kFree, kReady, kCompressing, kCompressed };
        State state = kFree;
        size_t sequence = 0;
        int width = 0;
        int height = 0;
        std::string path;
        std::string temporary;
        std::vector<uint8_t> rgba;
        std::vector<uint8_t> png;
        std::string problem;
    };

    // The frame's file name and its temporary name, rewritten in place.
    void set_frame_names(std::string& path, std::string& temporary, size_t index) const;
    void work();
    // Under the lock: writes compressed frames whose turn has come.
    void write_in_order();
    void fail(const std::string& path, const std::string& problem);
    void stop_workers();

    // Frame files differ only in their number: the paths are rewritten in place, so that frames
    // after the first allocate nothing.
    std::string folder_;  // with its separator
    std::string path_;
    std::string temporary_;
    int png_level_;
    PngEncoder encoder_;  // without workers
    std::vector<uint8_t> rgba_;
    std::vector<uint8_t> png_;
    std::string problem_;
    size_t written_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Slot> slots_;
    std::vector<std::thread> workers_;
    size_t taken_ = 0;       // frames handed to the workers
    size_t next_write_ = 0;  // the frame whose file is written next
    bool stopping_ = false;
    bool failed_ = false;
};

}  // namespace lumivera
