#include "app/png_folder_sink.h"

#include "core/device_driver.h"
#include "platform/png_file.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>

namespace lumivera {

namespace {
constexpr std::string_view kPrefix = "frame_";
constexpr std::string_view kSuffix = ".png";
constexpr size_t kDigits = 6;
// Frames waiting per worker: enough to keep every worker busy while one file is written.
constexpr size_t kSlotsPerWorker = 2;

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

bool write_bytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string& problem)
{
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        problem = std::strerror(errno);
        return false;
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() || std::fclose(file.release()) != 0) {
        problem = std::strerror(errno);
        return false;
    }
    return true;
}
}  // namespace

PngFolderSink::PngFolderSink(const std::filesystem::path& folder, int workers)
{
    path_ = (folder / kPrefix).string();
    prefix_length_ = path_.size();
    // Room for any index, so that rewriting the number never reallocates.
    path_.reserve(prefix_length_ + 20 + kSuffix.size());
    if (workers < 1) return;
    slots_.resize(size_t(workers) * kSlotsPerWorker);
    for (Slot& slot : slots_) {
        slot.path = path_;
        slot.path.reserve(path_.capacity());
    }
    for (int i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
}

PngFolderSink::~PngFolderSink()
{
    stop_workers();
}

void PngFolderSink::set_frame_name(std::string& path, size_t index) const
{
    char digits[20];
    const auto end = std::to_chars(digits, digits + sizeof digits, index).ptr;
    const size_t count = static_cast<size_t>(end - digits);
    path.resize(prefix_length_);
    path.append(kDigits - std::min(count, kDigits), '0');
    path.append(digits, count);
    path.append(kSuffix);
}

const std::string& PngFolderSink::frame_path(size_t index)
{
    set_frame_name(path_, index);
    return path_;
}

bool PngFolderSink::take_frame(DeviceDriverC& device, size_t index, int32_t)
{
    if (workers_.empty()) {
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

    Slot* slot = nullptr;
    {
        std::unique_lock lock(mutex_);
        slot = &slots_[taken_ % slots_.size()];
        changed_.wait(lock, [&] { return failed_ || slot->state == Slot::kFree; });
        if (failed_) return false;
    }
    // A free slot is no worker's: it is filled without the lock while the workers go on.
    set_frame_name(slot->path, index);
    if (!device.read_pixels(slot->rgba, slot->width, slot->height)) {
        std::lock_guard lock(mutex_);
        fail(slot->path, "the frame could not be read back");
        return false;
    }
    std::lock_guard lock(mutex_);
    slot->sequence = taken_++;
    slot->state = Slot::kReady;
    changed_.notify_all();
    return true;
}

void PngFolderSink::work()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        Slot* job = nullptr;
        changed_.wait(lock, [&] {
            if (stopping_ || failed_) return true;
            // The oldest waiting frame first, so that files can be written as soon as possible.
            for (Slot& slot : slots_)
                if (slot.state == Slot::kReady && (!job || slot.sequence < job->sequence)) job = &slot;
            return job != nullptr;
        });
        if (!job) return;
        job->state = Slot::kCompressing;
        lock.unlock();
        const bool compressed =
            encode_png(job->width, job->height, 32, job->rgba, RowOrder::kTopFirst, job->png, job->problem);
        lock.lock();
        if (!compressed) {
            fail(job->path, job->problem);
            return;
        }
        job->state = Slot::kCompressed;
        write_in_order();
        changed_.notify_all();
    }
}

void PngFolderSink::write_in_order()
{
    while (!failed_) {
        Slot& slot = slots_[next_write_ % slots_.size()];
        if (slot.state != Slot::kCompressed || slot.sequence != next_write_) return;
        if (!write_bytes(slot.path, slot.png, slot.problem)) {
            fail(slot.path, slot.problem);
            return;
        }
        slot.state = Slot::kFree;
        ++next_write_;
        ++written_;
    }
}

void PngFolderSink::fail(const std::string& path, const std::string& problem)
{
    if (failed_) return;
    failed_ = true;
    path_ = path;
    problem_ = problem;
    changed_.notify_all();
}

bool PngFolderSink::finish()
{
    if (workers_.empty()) return !failed_;
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return failed_ || next_write_ == taken_; });
    }
    stop_workers();
    return !failed_;
}

void PngFolderSink::stop_workers()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        changed_.notify_all();
    }
    for (std::thread& worker : workers_) worker.join();
    workers_.clear();
}

size_t PngFolderSink::get_frames_written() const
{
    std::lock_guard lock(mutex_);
    return written_;
}

std::string PngFolderSink::get_failure() const
{
    std::lock_guard lock(mutex_);
    return "cannot write " + path_ + ": " + problem_;
}

}  // namespace lumivera
