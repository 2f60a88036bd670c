#pragma once

#include <cstdint>
#include <string>

namespace lumivera {

class CompositionC;

// The lines the player's overlay shows at demo time `time`, each ended by '\n': the time in
// seconds, the frames per second and the renderer in use; the name of the current marker (the
// last one at or before the time); "paused" while paused. The desktop draws them over the
// picture, the web player as text over its canvas. Written into `text`, whose room is kept.
void compose_overlay_text(const CompositionC& composition, int32_t time, double frames_per_second, bool paused,
                          std::string& text);

}  // namespace lumivera
