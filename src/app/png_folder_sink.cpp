#include "app/png_folder_sink.h"

#include "core/device_driver.h"
#include "platform/png_file.h"

#include <algorithm>
#include <charconv>

namespace lumivera {

namespace {
constexpr std::string_view kPrefix = "frame_";
constexpr std::string_view kSuffix = ".png";
constexpr size_t kDigits = 6;
}  // namespace

PngFolderSink::PngFolderSink(const std::filesystem::path& folder)
{
    path_ = (folder / kPrefix).string();
    prefix_length_ = path_.size();
    // Room for any index, so that rewriting the number never reallocates.
    path_.reserve(prefix_length_ + 20 + kSuffix.size());
}

const std::string& PngFolderSink::frame_path(size_t index)
{
    char digits[20];
    const auto end = std::to_chars(digits, digits + sizeof digits, index).ptr;
    const size_t count = static_cast<size_t>(end - digits);
    path_.resize(prefix_length_);
    path_.append(kDigits - std::min(count, kDigits), '0');
    path_.append(digits, count);
    path_.append(kSuffix);
    return path_;
}

bool PngFolderSink::take_frame(DeviceDriverC& device, size_t index, int32_t)
{
    frame_path(index);
    int width = 0;
    int height = 0;
    if (!device.read_pixels(rgba_, width, height)) {
        problem_ = "the frame could not be read back";
        return false;
    }
    if (!write_png_file(path_, width, height, 32, rgba_, RowOrder::kTopFirst, problem_)) return false;
    ++written_;
    return true;
}

}  // namespace lumivera
