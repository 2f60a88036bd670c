#include "platform/sdl_subsystem.h"

#include <SDL.h>

namespace lumivera {

bool acquire_sdl_subsystem(uint32_t flags)
{
    return SDL_InitSubSystem(flags) == 0;
}

void release_sdl_subsystem(uint32_t flags)
{
    SDL_QuitSubSystem(flags);
}

}  // namespace lumivera

// Consulted only by LeakSanitizer. Starting SDL's video or audio tries the session bus, and
// libdbus keeps the read buffer of that attempt when no bus answers (as under xvfb-run); the
// buffer is not ours to free. Every program that starts SDL links this file.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}
