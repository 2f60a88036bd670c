/*
 * Feeds drawn frames to a video writer through a ring of three slots and one worker thread. open
 * starts the writer and the worker. take_frame fills the slot at taken_ modulo three outside the
 * lock and marks it full, and the worker encodes slots strictly in turn at encoded_ modulo three,
 * emptying each. mutex_ guards the flags, counters and failure, and changed_ announces every
 * change, so a failure on either side wakes the other. finish stops the worker and then closes the
 * writer; the destructor stops it and abandons the file.
 */
#include "app/video_file_sink.h"

#include "core/device_driver.h"

namespace lumivera {

namespace {
// Frames waiting for the encoder: one being encoded, one being drawn, one spare.
constexpr size_t kSlots = 3;
}  // namespace

VideoFileSink::~VideoFileSink()
{
    stop_worker();
    writer_.abandon();
}

bool VideoFileSink::open(const std::filesystem::path& path, const VideoSettings& settings,
                         std::unique_ptr<AudioClip> audio, std::string& error)
{
    if (!writer_.open(path, settings, std::move(audio), error)) return false;
    path_ = path.string();
    width_ = settings.width;
    height_ = settings.height;
    // Slots exist only after a successful open, so take_frame refuses frames before that.
    slots_.resize(kSlots);
    worker_ = std::thread([this] { work(); });
    return true;
}

bool VideoFileSink::take_frame(DeviceDriverC& device, size_t, int32_t)
{
    Slot* slot = nullptr;
    {
        std::unique_lock lock(mutex_);
        if (slots_.empty()) return false;
        slot = &slots_[taken_ % slots_.size()];
        // Waits for the worker to empty the slot used three frames earlier, so drawing stays at
        // most three frames ahead of encoding.
        changed_.wait(lock, [&] { return failed_ || !slot->full; });
        if (failed_) return false;
    }
    // An empty slot is not the worker's: it is filled without the lock. Frames are read bottom
    // row first, as GL keeps them: the encoder takes the rows upright without a flip.
    int width = 0;
    int height = 0;
    const bool read = device.read_pixels(slot->rgba, width, height, true);
    std::lock_guard lock(mutex_);
    // Every frame must match the size the writer was opened with. A 1920x1080 frame into a
    // 1280x720 file fails with "a frame of 1920x1080, not 1280x720".
    if (!read || width != width_ || height != height_) {
        failed_ = true;
        failure_ = "cannot write " + path_ + ": ";
        failure_ += read ? "a frame of " + std::to_string(width) + "x" + std::to_string(height) + ", not " +
                               std::to_string(width_) + "x" + std::to_string(height_)
                         : std::string("the frame could not be read back");
        changed_.notify_all();
        return false;
    }
    slot->full = true;
    ++taken_;
    changed_.notify_all();
    return true;
}

void VideoFileSink::work()
{
    std::string error;
    std::unique_lock lock(mutex_);
    for (;;) {
        Slot& slot = slots_[encoded_ % slots_.size()];
        // Stopping alone does not end the loop while the next slot is full. The worker keeps
        // encoding until it reaches an empty slot, so every frame taken gets written.
        changed_.wait(lock, [&] { return stopping_ || failed_ || slot.full; });
        if (!slot.full || failed_) return;
        // Unlocked while encoding, so take_frame can fill the other slots; it never touches a full
        // slot.
        lock.unlock();
        const bool written = writer_.write_frame(slot.rgba, RowOrder::kBottomFirst, error);
        lock.lock();
        if (!written) {
            failed_ = true;
            failure_ = error;
            changed_.notify_all();
            return;
        }
        // The slot is emptied only after write_frame succeeds, so take_frame cannot overwrite
        // pixels still being encoded.
        slot.full = false;
        ++encoded_;
        changed_.notify_all();
    }
}

void VideoFileSink::stop_worker()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        changed_.notify_all();
    }
    if (worker_.joinable()) worker_.join();
}

bool VideoFileSink::finish()
{
    // With no worker, either open never succeeded or finish already ran, and false is returned.
    if (!worker_.joinable()) return false;
    // The worker stops only once every frame taken is encoded (or one failed).
    stop_worker();
    // After a failed frame the file is abandoned instead of finished.
    if (failed_) {
        writer_.abandon();
        return false;
    }
    std::string error;
    if (!writer_.finish(error)) {
        // Recorded under the lock, because the getters read failure_ under it.
        std::lock_guard lock(mutex_);
        failed_ = true;
        failure_ = error;
        return false;
    }
    return true;
}

size_t VideoFileSink::get_frames_written() const
{
    std::lock_guard lock(mutex_);
    return encoded_;
}

std::string VideoFileSink::get_failure() const
{
    std::lock_guard lock(mutex_);
    return failure_;
}

}  // namespace lumivera
