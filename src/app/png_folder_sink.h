#pragma once

#include "app/frame_sink.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace lumivera {

// Writes each frame to FOLDER/frame_NNNNNN.png (six digits or more, the frame's index), top row
// first as the screen shows it. The folder must exist.
class PngFolderSink final : public FrameSink {
public:
    explicit PngFolderSink(const std::filesystem::path& folder);

    bool take_frame(DeviceDriverC& device, size_t index, int32_t time) override;

    // The file a frame goes to; valid until the next call.
    const std::string& frame_path(size_t index);
    size_t get_frames_written() const { return written_; }
    // After a refused frame: its file and why it was not written.
    const std::string& get_failed_path() const { return path_; }
    const std::string& get_problem() const { return problem_; }

private:
    // Frame files differ only in their number: the path is rewritten in place, so that frames
    // after the first allocate nothing.
    std::string path_;
    size_t prefix_length_ = 0;
    std::vector<uint8_t> rgba_;
    std::string problem_;
    size_t written_ = 0;
};

}  // namespace lumivera
