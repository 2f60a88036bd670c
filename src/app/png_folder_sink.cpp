/*
 * Turns each drawn frame into a numbered PNG file, either on the caller's thread or through a ring
 * of slots shared with worker threads. take_frame claims the slot at taken_ modulo the slot count,
 * reads the pixels into it outside the lock and marks it ready with its sequence number. A worker
 * picks the ready slot with the lowest sequence and compresses it outside the lock; then
 * write_in_order, under the lock, writes each compressed slot whose sequence equals next_write_
 * and frees it. mutex_ guards every slot state and counter, and changed_ announces each change, so
 * the first failure wakes every waiter.
 */
#include "app/png_folder_sink.h"

#include "core/device_driver.h"
#include "platform/atomic_file.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <span>

namespace lumivera {

namespace {
constexpr std::string_view kPrefix = "frame_";
constexpr std::string_view kSuffix = ".png";
constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr size_t kDigits = 6;
// The largest 64-bit size_t has 20 decimal digits.
constexpr size_t kMaxDigits = 20;
// Frames waiting per worker: enough to keep every worker busy while one file is written.
constexpr size_t kSlotsPerWorker = 2;
}  // namespace

PngFolderSink::PngFolderSink(const std::filesystem::path& folder, int workers, int png_level)
    : folder_((folder / "").string()), png_level_(png_level), encoder_(png_level)
{
    // Room for any index, so that rewriting the number never reallocates.
    const size_t longest = folder_.size() + 1 + kPrefix.size() + kMaxDigits + kSuffix.size() + kTemporarySuffix.size();
    path_.reserve(longest);
    temporary_.reserve(longest);
    // Without workers no slots or threads exist, and take_frame compresses and writes each frame
    // itself.
    if (workers < 1) return;
    // For example, 3 workers share 6 slots.
    slots_.resize(size_t(workers) * kSlotsPerWorker);
    for (Slot& slot : slots_) {
        slot.path.reserve(longest);
        slot.temporary.reserve(longest);
    }
    // The threads start only after the slots are sized and reserved, because work() reads slots_
    // at once.
    for (int i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
}

PngFolderSink::~PngFolderSink()
{
    stop_workers();
}

void PngFolderSink::set_frame_names(std::string& path, std::string& temporary, size_t index) const
{
    char digits[kMaxDigits];
    const auto end = std::to_chars(digits, digits + sizeof digits, index).ptr;
    const size_t count = static_cast<size_t>(end - digits);
    path.assign(folder_);
    path.append(kPrefix);
    // Index 42 gives count 2, so four zeros are added: frame_000042.png. Index 1234567 gives count
    // 7, which is capped at 6, so no zeros are added: frame_1234567.png.
    path.append(kDigits - std::min(count, kDigits), '0');
    path.append(digits, count);
    path.append(kSuffix);
    // Hidden beside it: a leftover of a killed render is neither a frame nor in the way.
    temporary.assign(folder_);
    temporary.push_back('.');
    // Only the file-name part of path is copied after the dot, giving
    // FOLDER/.frame_000042.png.tmp.
    temporary.append(path, folder_.size());
    temporary.append(kTemporarySuffix);
}

const std::string& PngFolderSink::frame_path(size_t index)
{
    set_frame_names(path_, temporary_, index);
    return path_;
}

bool PngFolderSink::take_frame(DeviceDriverC& device, size_t index, int32_t)
{
    // Frames are read bottom row first, as GL keeps them: the encoder writes the rows upright
    // without a flip.
    if (workers_.empty()) {
        // Sets path_ and temporary_ first, so that a failure below is reported against this
        // frame's file.
        frame_path(index);
        int width = 0;
        int height = 0;
        if (!device.read_pixels(rgba_, width, height, true)) {
            problem_ = "the frame could not be read back";
            return false;
        }
        // Each step fills problem_ when it fails, and written_ counts only files that were renamed
        // into place.
        if (!encoder_.encode(width, height, 32, rgba_, RowOrder::kBottomFirst, png_, problem_) ||
            !write_bytes_atomically(path_, temporary_, png_, problem_))
            return false;
        ++written_;
        return true;
    }

    Slot* slot = nullptr;
    {
        std::unique_lock lock(mutex_);
        // A frame's slot is its sequence modulo the slot count. With 4 slots, frame 5 uses slot 1,
        // the slot frame 1 used.
        slot = &slots_[taken_ % slots_.size()];
        // Waits until the frame that used this slot one ring earlier has been written, so drawing
        // never runs more than a ring of frames ahead of the disk.
        changed_.wait(lock, [&] { return failed_ || slot->state == Slot::kFree; });
        // After any failure, no more frames are accepted.
        if (failed_) return false;
    }
    // A free slot is no worker's: it is filled without the lock while the workers go on.
    set_frame_names(slot->path, slot->temporary, index);
    if (!device.read_pixels(slot->rgba, slot->width, slot->height, true)) {
        std::lock_guard lock(mutex_);
        fail(slot->path, "the frame could not be read back");
        return false;
    }
    std::lock_guard lock(mutex_);
    // The sequence is given only once the pixels are in the slot, and write_in_order relies on it
    // matching the slot's place in the ring.
    slot->sequence = taken_++;
    slot->state = Slot::kReady;
    changed_.notify_all();
    return true;
}

void PngFolderSink::work()
{
    // Each worker has its own encoder, so compressions run side by side.
    PngEncoder encoder(png_level_);
    std::unique_lock lock(mutex_);
    for (;;) {
        Slot* job = nullptr;
        changed_.wait(lock, [&] {
            // Stopping wins over ready frames: job stays null and the worker returns. This is how
            // the destructor drops unwritten frames, while finish waits for every write before it
            // stops.
            if (stopping_ || failed_) return true;
            // The oldest waiting frame first, so that files can be written as soon as possible.
            for (Slot& slot : slots_)
                if (slot.state == Slot::kReady && (!job || slot.sequence < job->sequence)) job = &slot;
            return job != nullptr;
        });
        if (!job) return;
        // kCompressing keeps other workers from taking the slot and take_frame from refilling it.
        job->state = Slot::kCompressing;
        lock.unlock();
        const bool compressed =
            encoder.encode(job->width, job->height, 32, job->rgba, RowOrder::kBottomFirst, job->png, job->problem);
        lock.lock();
        if (!compressed) {
            fail(job->path, job->problem);
            return;
        }
        job->state = Slot::kCompressed;
        // The worker that finishes the frame whose turn has come also writes any later frames
        // already compressed. A worker that finishes early leaves its frame for that one.
        write_in_order();
        // Wakes take_frame waiting for a freed slot and finish waiting for the last write.
        changed_.notify_all();
    }
}

void PngFolderSink::write_in_order()
{
    while (!failed_) {
        Slot& slot = slots_[next_write_ % slots_.size()];
        // With 7 and 8 compressed but 6 still compressing, nothing is written. When 6 completes,
        // one call writes 6, 7 and 8.
        if (slot.state != Slot::kCompressed || slot.sequence != next_write_) return;
        if (!write_bytes_atomically(slot.path, slot.temporary, slot.png, slot.problem)) {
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
    // Only the first failure is kept; failures reported later by other workers would otherwise
    // overwrite its path and reason.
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
        // Waits until every frame handed over has its file, or a failure.
        changed_.wait(lock, [&] { return failed_ || next_write_ == taken_; });
    }
    // Stops only after the writes, so the stop rule in work() drops no frame here.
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
    // Joins outside the lock, because the workers need it to wake and return. A second call, from
    // the destructor after finish, finds workers_ empty.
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
    // Read under the lock, because a worker's fail writes path_ and problem_.
    return "cannot write " + path_ + ": " + problem_;
}

}  // namespace lumivera
