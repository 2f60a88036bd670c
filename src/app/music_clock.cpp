#include "app/music_clock.h"

#include "platform/clock.h"

#include <cmath>
#include <limits>
#include <utility>

namespace lumivera {

double MusicClock::clock_rate(int beats_per_minute, int beat_divisions)
{
    return static_cast<double>(beat_divisions) * static_cast<double>(beats_per_minute) *
           4.266666666666667;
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
    if (ticks > static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(ticks);
}

}  // namespace

int32_t MusicClock::seconds_to_ticks(double rate, double seconds)
{
    return truncate_ticks(rate * seconds);
}

MusicClock::MusicClock(std::filesystem::path music_path) : music_path_(std::move(music_path)) {}

void MusicClock::prepare_music()
{
    music_available_ = false;
    if (music_path_.empty()) return;
    music_available_ = player_.render_file(music_path_);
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
        return seconds_to_ticks(clock_rate_, seconds);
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
