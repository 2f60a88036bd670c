#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

struct mpg123_handle_struct;
union SDL_Event;

namespace lumivera {

// Plays an MP3 file on the default audio device and reports the position of the sample being
// heard. The device pulls decoded audio through a callback on SDL's audio thread; each callback
// notes which stretch of the music it hands over and when, and the position moves smoothly from
// there with the steady clock. Time 0 is the first audible sample: the decoder's start delay and
// end padding are trimmed. In a browser (platform/web) the page decoded the music and Web Audio
// plays it; the position is the audio context's.
class MusicPlayer {
public:
    MusicPlayer() = default;
    ~MusicPlayer() { release(); }
    MusicPlayer(const MusicPlayer&) = delete;
    MusicPlayer& operator=(const MusicPlayer&) = delete;

    // Opens the file, checks that it decodes and opens the audio device, paused. False when
    // the file is missing or not MP3, or there is no audio device; the player is then released
    // and get_problem() says why (empty for a missing file).
    bool render_file(const std::filesystem::path& path);
    const std::string& get_problem() const { return problem_; }
    // Starts (or resumes) playback.
    bool run();
    // Stops the sound where it is; run resumes. The position holds still meanwhile.
    bool pause();
    // Moves playback to `seconds` from the start.
    bool put_current_position(double seconds);
    // Seconds from the start of the music to the sample being heard: what the device has taken,
    // less the buffer it still holds, advanced by the steady clock since the device last took
    // audio and never beyond what it has taken. Never decreases between two moves.
    bool get_current_position(double& seconds);
    // How the sound stopped while playing, if it did: the music ran to its end and was heard,
    // the file holds more than a tenth of a second less than the length its header states (it
    // is cut short; a file without such a header ends where its audio does, whatever length
    // mpg123 estimated), the decoder met data it cannot get past, the device took no audio for
    // kStalledSeconds, or the audio system reported the device gone (unplugged, its server
    // ended). The position then stays where the sound stopped.
    enum class Stop { kPlaying, kEnded, kCutShort, kDamaged, kStalled, kRemoved };
    static constexpr double kStalledSeconds = 2.0;
    Stop get_stop();
    // Stops playback, closes the device and the decoder. Safe to call repeatedly.
    void release();

    bool is_open() const { return device_ != 0; }
    // The audio system's id of the open device (0 when closed), as its device events name it.
    uint32_t get_device_id() const { return device_; }
    long get_sample_rate() const { return sample_rate_; }
    int get_channels() const { return channels_; }

private:
    using Clock = std::chrono::steady_clock;

    // Where the sound is at a moment: `frame` is heard at `time` (when set) and the sound
    // may run on up to `limit`, the end of the music the device has taken.
    struct Anchor {
        Clock::time_point time{};
        bool running = false;
        int64_t frame = 0;
        int64_t limit = 0;
    };

    // Releases everything and keeps `problem` for get_problem; answers false.
    bool refuse(std::string problem);
    static void fill_callback(void* player, unsigned char* stream, int length);
    // Any thread that queues an event: notes the removal of our device.
    static int watch_events(void* player, SDL_Event* event);
    // Audio thread, under the device lock: decodes into the device's buffer, pads the end of
    // the music with silence and moves the anchor to the start of what it hands over.
    void fill(unsigned char* stream, int length);
    // The anchor's position at `now`, in frames.
    double frames_at(const Anchor& anchor, Clock::time_point now) const;

    mpg123_handle_struct* decoder_ = nullptr;
    uint32_t device_ = 0;
    bool audio_initialised_ = false;
    long sample_rate_ = 0;
    int channels_ = 0;
    int64_t expected_frames_ = -1;  // the length the file's header states, -1 when none does
    // Shared with the audio thread; guarded by the device lock.
    int64_t next_frame_ = 0;  // the decoder's position: the next frame the device gets
    bool end_of_music_ = false;
    int64_t decoded_frames_ = -1;  // the samples the file holds, once the decoder reached its end
    bool damaged_ = false;         // the decoding ended on an error, not at the end of the file
    // Set by the event watch, on whichever thread reports the removal.
    std::atomic<bool> removed_{false};
    Anchor anchor_;
    // Main thread only: the last position answered, so that it never runs backwards.
    double last_frames_ = 0.0;
    std::string problem_;
};

}  // namespace lumivera
