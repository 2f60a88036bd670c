#include "app/overlay_text.h"

#include "app/music_clock.h"
#include "render/fixed_function.h"
#include "render/renderer_kind.h"
#include "timeline/composition.h"

#include <array>
#include <cstdio>

namespace lumivera {

void compose_overlay_text(const CompositionC& composition, int32_t time, double frames_per_second, bool paused,
                          std::string& text)
{
    const double ticks_per_second =
        MusicClock::clock_rate(composition.get_beats_per_minute(), composition.get_beat_divisions());
    std::array<char, 64> line{};
    const double seconds = ticks_per_second > 0.0 ? double(time) / ticks_per_second : 0.0;
    // The renderer in use, as `--renderer auto` may pick either.
    const std::string_view renderer = renderer_name(FixedFunction::current().kind());
    std::snprintf(line.data(), line.size(), "%.2f s  %.1f fps  %.*s\n", seconds, frames_per_second,
                  int(renderer.size()), renderer.data());
    text.assign(line.data());
    const CompositionMarker* current = nullptr;
    for (int i = 0; i < composition.get_marker_count(); ++i) {
        const CompositionMarker* marker = composition.get_marker(i);
        if (marker && marker->key <= time && (!current || marker->key >= current->key)) current = marker;
    }
    if (current && !current->name.empty()) {
        text += current->name;
        text += '\n';
    }
    if (paused) text += "paused\n";
}

}  // namespace lumivera
