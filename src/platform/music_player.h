#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

struct mpg123_handle_struct;

namespace lumivera {

// Plays an MP3 file on the default audio device and reports how far playback has got.
// The file is decoded with mpg123 a little ahead of the device: each position query tops the
// device's queue up, so the caller (the frame loop, once per frame) keeps it fed.
class MusicPlayer {
public:
    MusicPlayer() = default;
    ~MusicPlayer() { release(); }
    MusicPlayer(const MusicPlayer&) = delete;
    MusicPlayer& operator=(const MusicPlayer&) = delete;

    // Opens the file, checks that it decodes and opens the audio device, paused. False when
    // the file is missing or not MP3, or there is no audio device; the player is then released.
    bool render_file(const std::filesystem::path& path);
    // Starts (or resumes) playback.
    bool run();
    // Moves playback to `seconds` from the start (dropping what is queued).
    bool put_current_position(double seconds);
    // Seconds of audio the device has played: samples handed to it minus those still queued.
    bool get_current_position(double& seconds);
    // Stops playback, closes the device and the decoder. Safe to call repeatedly.
    void release();

    bool is_open() const { return device_ != 0; }
    long get_sample_rate() const { return sample_rate_; }

private:
    // Decodes into the device queue until it holds about a second, or the file ends.
    void top_up();
    int64_t queued_frames() const;

    mpg123_handle_struct* decoder_ = nullptr;
    uint32_t device_ = 0;
    bool audio_initialised_ = false;
    long sample_rate_ = 0;
    int channels_ = 0;
    int64_t frames_handed_ = 0;  // frames given to the device since the start of the file
    bool end_of_file_ = false;
    std::vector<unsigned char> decode_buffer_;
};

}  // namespace lumivera
