#include "platform/sdl_subsystem.h"
#include "platform/screen_saver.h"

#include <SDL.h>
#include <dlfcn.h>

namespace lumivera {

namespace {
void ignore_alsa_message(const char*, int, const char*, int, const char*, ...) {}

// ALSA prints its own lines on stderr when SDL probes a machine without a sound card, although
// a missing soundtrack is no error here. Its messages are turned off when the library is present.
void quiet_alsa()
{
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_NOLOAD);
    if (!alsa) alsa = dlopen("libasound.so.2", RTLD_NOW);
    if (!alsa) return;
    if (auto set_handler = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler")))
        set_handler(ignore_alsa_message);
}
}  // namespace

bool acquire_sdl_subsystem(uint32_t flags)
{
    if (flags & SDL_INIT_AUDIO) quiet_alsa();
    return SDL_InitSubSystem(flags) == 0;
}

void release_sdl_subsystem(uint32_t flags)
{
    SDL_QuitSubSystem(flags);
}

void keep_screen_on()
{
    // Without a video subsystem this does nothing, which is right for headless runs.
    SDL_DisableScreenSaver();
}

}  // namespace lumivera
