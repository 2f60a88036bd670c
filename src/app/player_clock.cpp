/*
 * Turns the music clock into a clock that can seek, pause and step. The time is the music clock's
 * ticks plus shift_, minus the audio offset in ticks. Seeking either moves the music player's
 * position or, without music, recomputes shift_ against the counter. While paused, paused_at_
 * alone is the time and seeks only move it. Resuming seeks there before the music runs again.
 * start must come first: each method that reads the composition does nothing until it is set.
 */
#include "app/player_clock.h"

#include "platform/platform_window.h"
#include "timeline/composition.h"

#include <algorithm>
#include <cmath>

namespace lumivera {

PlayerClock::PlayerClock(std::filesystem::path music_path, Options options, Diagnostics diagnostics)
    : music_(std::move(music_path), std::move(diagnostics)), options_(options)
{
}

int32_t PlayerClock::ticks(double seconds) const
{
    return MusicClock::seconds_to_ticks(rate_, seconds);
}

void PlayerClock::start(const CompositionC& composition)
{
    composition_ = &composition;
    music_.start_clock(composition.get_beats_per_minute(), composition.get_beat_divisions());
    rate_ = music_.get_clock_rate();
    // A start or an audio offset needs a seek so that shift_ and the music include them. At 0 with
    // no offset the clock already matches.
    if (options_.start != 0 || options_.audio_offset != 0.0) seek(options_.start);
    if (options_.paused) {
        toggle_pause();
        // Held at the very start, not wherever the clock had come to.
        seek(options_.start);
    }
}

int32_t PlayerClock::now()
{
    if (paused_) return paused_at_;
    // Summed in 64 bits, then clamped, since shift and offset can push the time past int32.
    const int64_t time = int64_t(music_.get_demo_time()) + shift_ - ticks(options_.audio_offset);
    return int32_t(std::clamp<int64_t>(time, INT32_MIN, INT32_MAX));
}

bool PlayerClock::next_frame_time(int32_t& time)
{
    if (!composition_) return false;
    time = now();
    if (time < composition_->get_length()) return true;
    // At the end without looping, a paused clock keeps giving frames at the held time, while a
    // running one ends.
    if (!options_.loop || paused_) return paused_;
    seek(options_.start);
    time = now();
    return time < composition_->get_length();
}

void PlayerClock::seek(int32_t time)
{
    if (!composition_) return;
    // Kept within [0, length - 1] so a seek never lands at or past the end. An empty composition
    // clamps to 0.
    time = std::clamp(time, 0, std::max(0, composition_->get_length() - 1));
    if (paused_) {
        // The music moves when playing resumes.
        paused_at_ = time;
        return;
    }
    shift_ = 0;
    // The music runs ahead of the pictures by the offset. At 0.1 s and 1000 ticks per second,
    // seeking to 2000 puts the music at 2100 ticks, which is 2.1 s.
    const int32_t heard = time + ticks(options_.audio_offset);
    if (MusicPlayer* player = music_.get_player()) {
        // Before the music's start the pictures wait: the music starts at 0 and the rest is shift.
        const double seconds = std::max(0.0, double(heard) / rate_);
        player->put_current_position(seconds);
        // A negative heard time starts the music at 0 and keeps the rest as shift. With a -0.5 s
        // offset at 1000 ticks per second, seeking to 200 gives shift -300, and now() = 0 - 300 +
        // 500 = 200.
        shift_ = std::min<int64_t>(0, heard);
        return;
    }
    // The shift makes the counter read heard, and now() subtracts the offset again, giving time.
    shift_ = int64_t(heard) - int64_t(music_.get_demo_time());
}

void PlayerClock::toggle_pause()
{
    if (!composition_) return;
    if (!paused_) {
        // The time is taken before pausing, so the held frame is the one last shown.
        paused_at_ = now();
        paused_ = true;
        if (MusicPlayer* player = music_.get_player()) player->pause();
        return;
    }
    paused_ = false;
    // Seeking before running restarts the music at the held time, which steps and seeks may have
    // moved.
    seek(paused_at_);
    if (MusicPlayer* player = music_.get_player()) player->run();
}

void PlayerClock::step()
{
    // At least one tick, so a very slow tempo still steps.
    if (paused_) seek(paused_at_ + std::max(1, ticks(kStepSeconds)));
}

void PlayerClock::seek_by(double seconds)
{
    // Widened before adding so a long seek cannot overflow; seek then clamps into the composition.
    seek(int32_t(std::clamp<int64_t>(int64_t(now()) + ticks(seconds), INT32_MIN, INT32_MAX)));
}

void PlayerClock::next_marker()
{
    if (!composition_) return;
    const int32_t time = now();
    const CompositionMarker* best = nullptr;
    for (int i = 0; i < composition_->get_marker_count(); ++i) {
        const CompositionMarker* marker = composition_->get_marker(i);
        if (marker && marker->key > time && (!best || marker->key < best->key)) best = marker;
    }
    if (best) seek(best->key);
}

void PlayerClock::previous_marker()
{
    if (!composition_) return;
    // Half a second of grace: a marker just passed counts as the current one.
    const int32_t time = now() - ticks(0.5);
    const CompositionMarker* best = nullptr;
    for (int i = 0; i < composition_->get_marker_count(); ++i) {
        const CompositionMarker* marker = composition_->get_marker(i);
        if (marker && marker->key < time && (!best || marker->key > best->key)) best = marker;
    }
    seek(best ? best->key : 0);
}

void PlayerClock::key_pressed(PlatformWindow& window, uint32_t key)
{
    switch (key) {
    case key::kSpace: toggle_pause(); break;
    case key::kLeft: seek_by(-kSeekSeconds); break;
    case key::kRight: seek_by(kSeekSeconds); break;
    case key::kPageUp: previous_marker(); break;
    case key::kPageDown: next_marker(); break;
    case key::kHome: seek(0); break;
    case key::kPeriod: step(); break;
    case key::kF: window.set_fullscreen(!window.is_fullscreen()); break;
    default: break;
    }
}

}  // namespace lumivera
