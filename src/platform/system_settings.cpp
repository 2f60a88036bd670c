/*
 * Records each request so callers can check it: the angle asked for, how many idle resets there
 * were, and which timer period is in force.
 */
#include "platform/system_settings.h"

#include "platform/screen_saver.h"

namespace lumivera {

int SystemSettings::orientation_index(int degrees)
{
    int index = degrees / 90;
    // 270 divides to 3, which maps to 4.
    return index == 3 ? 4 : index;
}

bool SystemSettings::set_display_orientation(int degrees)
{
    orientation_degrees_ = degrees;
    return true;
}

void SystemSettings::reset_idle_timers()
{
    ++idle_timer_resets_;
    keep_screen_on();
}

void SystemSettings::end_timer_period(int milliseconds)
{
    if (milliseconds == timer_period_) timer_period_ = 0;
}

}  // namespace lumivera
