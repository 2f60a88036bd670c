/*
 * Derives the demo tick rate from a tempo, with non-positive fields replaced by defaults, and
 * keeps the tempo, the rate, its inverse and a frame number for conversions between ticks and
 * other units.
 */
#include "timeline/time_context.h"

namespace lumivera {

namespace {
constexpr int32_t kDefaultBeatsPerMinute = 120;
constexpr int32_t kDefaultBeatDivisions = 4;
constexpr int32_t kDefaultStepsPerDivision = 2;

int32_t positive_or(int32_t value, int32_t fallback)
{
    return value > 0 ? value : fallback;
}
}  // namespace

TimeContextC::TimeContextC(int32_t beats_per_minute, int32_t beat_divisions, int32_t steps_per_division)
    : beats_per_minute_(beats_per_minute), beat_divisions_(beat_divisions), steps_per_division_(steps_per_division)
{
    // The fields hold the raw tempo, non-positive values included; only the rate and the step
    // length fall back to defaults.
    set_tempo(beats_per_minute, beat_divisions, steps_per_division);
}

double TimeContextC::compute_ticks_per_second(int32_t beats_per_minute, int32_t beat_divisions,
                                              int32_t steps_per_division)
{
    const double s = positive_or(steps_per_division, kDefaultStepsPerDivision);
    const double b = positive_or(beats_per_minute, kDefaultBeatsPerMinute);
    const double d = positive_or(beat_divisions, kDefaultBeatDivisions);
    // This exact order keeps the rate bit-identical for every tempo.
    double t = 256.0 / s;
    t = t * b;
    t = t * d;
    t = t * s;
    t = t * (1.0 / 60.0);
    return t;
}

void TimeContextC::set_tempo(int32_t beats_per_minute, int32_t beat_divisions, int32_t steps_per_division)
{
    beats_per_minute_ = beats_per_minute;
    beat_divisions_ = beat_divisions;
    steps_per_division_ = steps_per_division;
    ticks_per_second_ = compute_ticks_per_second(beats_per_minute, beat_divisions, steps_per_division);
    // Every factor is at least 1, so the rate is positive and this never divides by zero.
    seconds_per_tick_ = 1.0 / ticks_per_second_;
}

double TimeContextC::to_ticks(double amount, double per_second) const
{
    return (amount / per_second) * ticks_per_second_;
}

double TimeContextC::from_ticks(double ticks, double scale) const
{
    return (ticks / ticks_per_second_) * scale;
}

int32_t TimeContextC::get_step_length() const
{
    return 256 / positive_or(steps_per_division_, kDefaultStepsPerDivision);
}

}  // namespace lumivera
