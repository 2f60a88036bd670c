#pragma once

#include <cstdint>

namespace lumivera {

class CompositionC;

// Draws one frame of a composition's layers at demo time `time` (ticks): layers from the last to
// the first, and inside each active layer its effects from the last to the first. A layer is
// active when its time segments accept `time`; an effect when its own segments accept the time
// minus the layer offset; it then renders at the time minus both offsets. Changes no GL state of
// its own: clearing, matrices and buffer swaps belong to the caller. The frame loop and effects
// that show a nested composition both use it.
void render_layers(const CompositionC& composition, int32_t time);

}  // namespace lumivera
