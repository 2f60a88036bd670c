#pragma once

#include <cstdint>

namespace lumivera {

// Turns the composition's tempo into a tick rate and carries the frame number; handed to
// plug-ins through the demo interface.
class TimeContextC {
public:
    TimeContextC(int32_t beats_per_minute, int32_t beat_divisions, int32_t steps_per_division);
    virtual ~TimeContextC() = default;

    // (amount / per_second) x ticks per second.
    virtual double to_ticks(double amount, double per_second) const;
    // (ticks / ticks per second) x scale.
    virtual double from_ticks(double ticks, double scale) const;
    virtual int32_t get_beats_per_minute() const { return beats_per_minute_; }
    virtual int32_t get_beat_divisions() const { return beat_divisions_; }
    virtual int32_t get_steps_per_division() const { return steps_per_division_; }
    // Ticks of one edit step.
    virtual int32_t get_step_length() const;
    virtual int32_t get_frame_number() const { return frame_number_; }
    virtual void set_frame_number(int32_t frame) { frame_number_ = frame; }
    // Stores the tempo and recomputes the tick rate.
    virtual void set_tempo(int32_t beats_per_minute, int32_t beat_divisions, int32_t steps_per_division);

    double get_ticks_per_second() const { return ticks_per_second_; }
    double get_seconds_per_tick() const { return seconds_per_tick_; }

    // The tick rate of a tempo: 256 ticks a division. A field that is not positive would give no
    // time at all, or a division by zero, so the rate uses its default (120 beats a minute,
    // 4 divisions, 2 steps) instead.
    static double compute_ticks_per_second(int32_t beats_per_minute, int32_t beat_divisions,
                                           int32_t steps_per_division);

private:
    int32_t beats_per_minute_;
    int32_t beat_divisions_;
    int32_t steps_per_division_;
    double ticks_per_second_ = 0.0;
    double seconds_per_tick_ = 0.0;
    int32_t frame_number_ = 0;
};

}  // namespace lumivera
