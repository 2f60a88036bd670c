#pragma once

namespace lumivera {

// System services the player calls around a run that have nothing to do on a desktop: the
// display is not turned and the timer resolution is already fine. The requests are kept so
// that callers can be checked, and the idle-timer reset keeps the screen saver off.
class SystemSettings {
public:
    // Orientation value for an angle in degrees: 0, 90, 180, 270 give 0, 1, 2, 4.
    static int orientation_index(int degrees);

    // Records the requested angle; always succeeds.
    bool set_display_orientation(int degrees);
    // True when orientation changes can be requested (the query step before restoring).
    bool query_display_orientation() const { return true; }
    int get_display_orientation() const { return orientation_degrees_; }

    void reset_idle_timers();
    int get_idle_timer_resets() const { return idle_timer_resets_; }

    void begin_timer_period(int milliseconds) { timer_period_ = milliseconds; }
    void end_timer_period(int milliseconds);
    int get_timer_period() const { return timer_period_; }

private:
    int orientation_degrees_ = 0;
    int idle_timer_resets_ = 0;
    int timer_period_ = 0;
};

}  // namespace lumivera
