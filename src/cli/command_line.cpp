#include "cli/command_line.h"

#include "app/diagnostics.h"
#include "capture/capture_commands.h"
#include "cli/authoring_commands.h"
#include "cli/build.h"
#include "cli/exit_codes.h"
#include "cli/inspect.h"
#include "cli/join.h"
#include "cli/play.h"
#include "cli/render.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <string>
#include <vector>

namespace lumivera {

int run_command_line(int argc, char** argv, std::string_view version)
{
    CLI::App app{"Lumivera Player: plays, renders, inspects and builds Lumivera demo documents"};
    app.set_version_flag("--version", "lumivera " + std::string(version));

    InspectOptions inspect_options;
    CLI::App* inspect = add_inspect_command(app, inspect_options);

    BuildOptions build_options;
    CLI::App* build = add_build_command(app, build_options);

    PlayOptions play_options;
    CLI::App* play = add_play_command(app, play_options);

    RenderOptions render_options;
    CLI::App* render = add_render_command(app, render_options);

    JoinOptions join_options;
    CLI::App* join = add_join_command(app, join_options);

    const AuthoringCommands authoring(app);  // check, classes, schema
    const CaptureCommands capture(app);      // capture, and the tasks it runs

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // --help and --version end here with 0.
        if (error.get_exit_code() == 0) return app.exit(error);
        // Every mistake in the arguments is one line from the command it was given to.
        const std::vector<CLI::App*> given = app.get_subcommands();
        const std::string command = given.empty() ? std::string() : given.back()->get_name();
        Diagnostics(std::cerr, command).say(std::string(error.what()) + " (lumivera " + command +
                                                      (command.empty() ? "" : " ") + "--help tells more)");
        return kExitUsage;
    }

    if (inspect->parsed()) return run_inspect(inspect_options, std::cout, std::cerr);
    if (build->parsed()) return run_build(build_options, std::cerr);
    if (play->parsed()) return run_play(play_options, std::cerr);
    if (render->parsed()) return run_render(render_options, std::cout, std::cerr);
    if (join->parsed()) return run_join(join_options, std::cerr);
    if (capture.parsed()) return capture.run(std::cout, std::cerr);
    if (authoring.parsed()) return authoring.run(std::cout, std::cerr);
    // Without a command: the player, with the document and soundtrack beside the executable.
    return run_play({}, std::cerr, true);
}

}  // namespace lumivera
