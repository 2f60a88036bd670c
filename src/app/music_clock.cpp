#include "app/music_clock.h"

#include "platform/clock.h"
#include "timeline/ticks.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

namespace lumivera {

double MusicClock::clock_rate(int beats_per_minute, int beat_divisions)
{
    return demo_clock_rate(beats_per_minute, beat_divisions);
}

namespace {

// Truncates a tick count computed in double to int32, saturating instead of overflowing.
int32_t truncate_ticks(double ticks)
{
    ticks = std::trunc(ticks);
    if (!(ticks > static_cast<double>(std::numeric_limits<int32_t>::min()))) {
        // NaN and large negative values.
        return std::isnan(ticks) ? 0 : std::numeric_limits<int32_t>::min();
    }
    if (ticks > static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(ticks);
}

const char* stop_reason(MusicPlayer::Stop stop)
{
    switch (stop) {
    case MusicPlayer::Stop::kCutShort: return "the soundtrack ends before its stated length";
    case MusicPlayer::Stop::kDamaged: return "the soundtrack cannot be decoded further";
    case MusicPlayer::Stop::kStalled: return "the audio device stopped taking sound";
    case MusicPlayer::Stop::kRemoved: return "the audio device went away";
    default: return "the soundtrack stopped";
    }
}

}  // namespace

int32_t MusicClock::seconds_to_ticks(double rate, double seconds)
{
    return truncate_ticks(rate * seconds);
}

MusicClock::MusicClock(std::filesystem::path music_path, Diagnostics diagnostics)
    : music_path_(std::move(music_path)), diagnostics_(std::move(diagnostics))
{
}

void MusicClock::prepare_music()
{
    music_available_ = false;
    if (music_path_.empty()) return;
    music_available_ = player_.render_file(music_path_);
    // A missing file is the caller's to mention; one that is there and does not play is said here.
    if (!music_available_ && !player_.get_problem().empty())
        diagnostics_.say(music_path_.string() + ": " + player_.get_problem() + "; the demo runs on the steady clock");
}

void MusicClock::start_clock(int beats_per_minute, int beat_divisions)
{
    if (music_available_) {
        player_.put_current_position(0.0);
        player_.run();
    } else {
        clock_start_ = millisecond_counter();
    }
    clock_rate_ = clock_rate(beats_per_minute, beat_divisions);
}

int32_t MusicClock::get_demo_time()
{
    if (music_available_) {
        double seconds = 0.0;
        player_.get_current_position(seconds);
        // Music that has played to its end holds the demo at its last moment, as always.
        const MusicPlayer::Stop stop = player_.get_stop();
        if (stop == MusicPlayer::Stop::kPlaying || stop == MusicPlayer::Stop::kEnded)
            return seconds_to_ticks(clock_rate_, seconds);
        // A sound cut short, damaged or gone: the demo goes on from here on the counter, which
        // starts a fraction of a millisecond back so that the time never steps backwards.
        char at[32];
        std::snprintf(at, sizeof at, " at %.1f s", seconds);
        diagnostics_.say(music_path_.string() + ": " + stop_reason(stop) + at + "; the demo runs on the steady clock");
        clock_start_ = millisecond_counter() - static_cast<int64_t>(std::ceil(seconds * 1000.0));
        music_available_ = false;
    }
    double elapsed_ms = static_cast<double>(millisecond_counter() - clock_start_);
    return truncate_ticks(elapsed_ms * clock_rate_ * 0.001);
}

void MusicClock::release_music()
{
    player_.release();
    music_available_ = false;
}

}  // namespace lumivera
