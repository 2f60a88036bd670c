#include "app/entry_point.h"

#include "plugins/builtin_classes.h"
#include "platform/system_settings.h"

#include <ostream>
#include <memory>

namespace lumivera {

namespace {
// Demos were made for a pocket device with an upright 240 x 400 display, played held sideways:
// the display turned to landscape.
constexpr int kLandscapeDegrees = 270;
constexpr int kFullscreenWidth = 400;
constexpr int kFullscreenHeight = 240;
}  // namespace

std::string module_directory(std::string_view module_path)
{
    for (size_t i = module_path.size(); i-- > 1;) {
        if (module_path[i] == '\\' || module_path[i] == '/') return std::string(module_path.substr(0, i + 1));
    }
    return std::string(module_path);
}

int run_player(const PlayerOptions& options)
{
    SystemSettings system;
    system.set_display_orientation(kLandscapeDegrees);

    auto application = std::make_unique<ApplicationC>();
    application->set_diagnostics(options.diagnostics);
    register_builtin_classes(application->get_class_registry());
    int result = -1;
    if (application->init(nullptr)) {
        if (options.display.kind == DisplayOptions::kFullscreen)
            application->set_fullscreen_size(kFullscreenWidth, kFullscreenHeight);
        application->set_display(options.display);
        application->set_music_path(options.music);
        application->set_stop_check(options.stop_requested);
        const auto stop_requested = [&] { return options.stop_requested && options.stop_requested(); };
        const int loaded = application->load(options.document.string());
        if (stop_requested()) {
            result = kPlayerStopped;
        } else if (loaded != 0) {
            // A command has said it in one line; the bare player shows what it always has.
            if (!options.diagnostics.is_command()) {
                options.diagnostics.report({Severity::kDetail, {}, application->get_failure_report(), {}});
                // The box names the file the way the player always has; this line says which it was.
                options.diagnostics.say("cannot load " + options.document.string());
                options.diagnostics.message_box("Load Error", "Failed to load file \"demo.dmo\"");
            }
        } else if (const int refused = options.configure ? options.configure(*application) : 0; refused != 0) {
            result = refused;
        } else {
            system.begin_timer_period(1);
            result = application->run();
            system.end_timer_period(1);
        }
    }
    // The display is turned back on every way out, not only after a run.
    if (system.query_display_orientation()) system.set_display_orientation(0);
    application.reset();
    return result;
}

}  // namespace lumivera
