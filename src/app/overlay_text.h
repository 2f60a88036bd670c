#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lumivera {

class CompositionC;

// The lines the player's overlay shows at demo time `time`, each ended by '\n': the time in
// seconds, the frames per second and the renderer in use; the name of the current marker (the
// last one at or before the time); "paused" while paused. The desktop draws them over the
// picture, the web player as text over its canvas. Written into `text`, whose room is kept.
void compose_overlay_text(const CompositionC& composition, int32_t time, double frames_per_second, bool paused,
                          std::string& text);

// Appends `message` to `text` in lines of at most `columns` characters (at least 4), each ended
// by '\n': broken at spaces, a word longer than a line cut where the line ends. At most `lines`
// lines; the last is cut short with "..." when the rest does not fit.
void wrap_message(std::string_view message, size_t columns, size_t lines, std::string& text);

}  // namespace lumivera
