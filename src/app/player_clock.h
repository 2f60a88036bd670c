#pragma once

#include "app/demo_clock.h"
#include "app/music_clock.h"
#include "platform/message.h"

#include <cstdint>
#include <filesystem>

namespace lumivera {

// The clock of a person watching: the soundtrack's position (or the millisecond counter), which
// the keys of the window pause, step and move. Every move puts the music where the pictures go,
// so sound and pictures stay together.
//
// Space pauses and resumes, Left and Right go 5 seconds back and on, Page Up and Page Down to the
// previous and next marker, Home to the start, `.` one frame on while paused, `f` toggles full
// screen.
class PlayerClock final : public DemoClock, public KeyListener {
public:
    struct Options {
        int32_t start = 0;          // ticks; where the demo begins and, looping, begins again
        bool loop = false;          // start again at the end instead of ending
        double audio_offset = 0.0;  // seconds the sound reaches the ears late; pictures wait for it
        bool paused = false;        // held at `start` until space is pressed
    };
    // A paused step: one frame at 30 frames per second.
    static constexpr double kStepSeconds = 1.0 / 30.0;
    static constexpr double kSeekSeconds = 5.0;

    // `music_path` empty: no soundtrack. `diagnostics` hears when the soundtrack does not play.
    PlayerClock(std::filesystem::path music_path, Options options, Diagnostics diagnostics = {});

    void prepare() override { music_.prepare_music(); }
    void start(const CompositionC& composition) override;
    bool next_frame_time(int32_t& time) override;
    void release() override { music_.release_music(); }

    void key_pressed(PlatformWindow& window, uint32_t key) override;

    // What the keys do, for the window and for tests.
    void toggle_pause();
    void step();
    // Moves the demo (and the music) to `time`, kept within the composition.
    void seek(int32_t time);
    void seek_by(double seconds);
    // To the first marker after the current time, or the last one before it (a marker just
    // passed is skipped, so that repeated presses walk back).
    void next_marker();
    void previous_marker();

    bool is_paused() const { return paused_; }
    // Whether the end starts the demo again at `start` (a page's `loop` can change it).
    void set_loop(bool loop) { options_.loop = loop; }
    // The demo time a frame drawn now shows.
    int32_t now();

private:
    int32_t ticks(double seconds) const;

    MusicClock music_;
    Options options_;
    const CompositionC* composition_ = nullptr;
    double rate_ = 0.0;
    // Without music: ticks added to the counter's time by seeking.
    int64_t shift_ = 0;
    bool paused_ = false;
    int32_t paused_at_ = 0;
};

}  // namespace lumivera
