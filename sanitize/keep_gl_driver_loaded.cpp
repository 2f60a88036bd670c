// Linked into every program of the sanitizer and fuzzing builds, never into a release build.
//
// Mesa's GL driver allocates a few bytes each time it is loaded and never frees them. Closing the
// last GL device terminates EGL, which unloads the driver; LeakSanitizer then finds those bytes
// with a caller in no module it can name, so no suppression can match them, and every program
// that opened GL would fail its leak check. Here the driver, once loaded, stays loaded: the
// unload is skipped and the next device finds it in memory.

#include <dlfcn.h>
#include <link.h>

#include <string_view>

extern "C" int dlclose(void* handle)
{
    using Close = int (*)(void*);
    static const auto next = reinterpret_cast<Close>(dlsym(RTLD_NEXT, "dlclose"));
    link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name) {
        const std::string_view name = map->l_name;
        if (name.ends_with("_dri.so")) return 0;
    }
    return next(handle);
}
