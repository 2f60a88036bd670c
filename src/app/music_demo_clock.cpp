/*
 * Drives frames from a MusicClock: start takes the tempo from the composition, and frame times run
 * until its length.
 */
#include "app/music_demo_clock.h"

#include "timeline/composition.h"

namespace lumivera {

void MusicDemoClock::start(const CompositionC& composition)
{
    composition_ = &composition;
    clock_.start_clock(composition.get_beats_per_minute(), composition.get_beat_divisions());
}

bool MusicDemoClock::next_frame_time(int32_t& time)
{
    time = clock_.get_demo_time();
    // False before start, while no composition is held.
    return composition_ && time < composition_->get_length();
}

}  // namespace lumivera
