#pragma once

#include <cstdint>

namespace lumivera {

// Starts an SDL subsystem (SDL counts the starts); false when it cannot run here.
bool acquire_sdl_subsystem(uint32_t flags);
// Ends one start of the subsystem.
void release_sdl_subsystem(uint32_t flags);

}  // namespace lumivera
