#pragma once

#include "platform/diagnostics.h"
#include "platform/music_player.h"

#include <cstdint>
#include <filesystem>

namespace lumivera {

// The demo clock: the soundtrack's playback position in ticks while it plays, otherwise a
// millisecond counter started with the clock. Failing to play the music is never an error: a
// soundtrack that is there but does not play is one line to the diagnostics. Music played to its end holds
// the demo time there; when the sound stops otherwise (the file is cut short or damaged part-way,
// or the audio device went away) the counter takes over from the position reached, with one line.
class MusicClock {
public:
    // Ticks per second for a tempo: divisions x bpm x 256 / 60, in double.
    static double clock_rate(int beats_per_minute, int beat_divisions);
    // Seconds at `rate` ticks per second as whole ticks (truncated, kept within int32).
    static int32_t seconds_to_ticks(double rate, double seconds);

    // `music_path` empty: no music (the counter clock runs the demo).
    explicit MusicClock(std::filesystem::path music_path, Diagnostics diagnostics = {});
    ~MusicClock() { release_music(); }
    MusicClock(const MusicClock&) = delete;
    MusicClock& operator=(const MusicClock&) = delete;

    // Opens the soundtrack; when that fails the clock uses the counter.
    void prepare_music();
    // Starts playback from 0 s, or remembers the counter; sets the rate from the tempo.
    void start_clock(int beats_per_minute, int beat_divisions);
    // Ticks since start_clock.
    int32_t get_demo_time();
    void release_music();

    bool has_music() const { return music_available_; }
    double get_clock_rate() const { return clock_rate_; }
    // The player, for callers that want the position in seconds (null without music).
    MusicPlayer* get_player() { return music_available_ ? &player_ : nullptr; }

private:
    std::filesystem::path music_path_;
    Diagnostics diagnostics_;
    MusicPlayer player_;
    bool music_available_ = false;
    // Milliseconds; 64 bits so that a long system uptime cannot overflow it.
    int64_t clock_start_ = 0;
    double clock_rate_ = 0.0;
};

}  // namespace lumivera
