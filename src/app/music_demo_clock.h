#pragma once

#include "app/demo_clock.h"
#include "app/music_clock.h"

#include <filesystem>

namespace lumivera {

// The player's clock: the soundtrack's position (or, without one, the millisecond counter)
// until the composition's length is reached.
class MusicDemoClock final : public DemoClock {
public:
    // `music_path` empty: no soundtrack.
    MusicDemoClock(std::filesystem::path music_path, Diagnostics diagnostics)
        : clock_(std::move(music_path), std::move(diagnostics))
    {
    }

    void prepare() override { clock_.prepare_music(); }
    void start(const CompositionC& composition) override;
    bool next_frame_time(int32_t& time) override;
    void release() override { clock_.release_music(); }

    MusicClock& get_music_clock() { return clock_; }

private:
    MusicClock clock_;
    const CompositionC* composition_ = nullptr;
};

}  // namespace lumivera
