// The lumivera command: the player, and the tools to render, inspect and build documents.
#include "app/diagnostics.h"
#include "cli/authoring_commands.h"
#include "cli/build.h"
#include "cli/exit_codes.h"
#include "cli/inspect.h"
#include "cli/play.h"
#include "cli/render.h"

#include <CLI/CLI.hpp>

#include <iostream>

int main(int argc, char** argv)
{
    CLI::App app{"Lumivera Player: plays, renders, inspects and builds Lumivera demo documents"};
    app.set_version_flag("--version", std::string("lumivera ") + LUMIVERA_VERSION);

    lumivera::InspectOptions inspect_options;
    CLI::App* inspect = lumivera::add_inspect_command(app, inspect_options);

    lumivera::BuildOptions build_options;
    CLI::App* build = lumivera::add_build_command(app, build_options);

    lumivera::PlayOptions play_options;
    CLI::App* play = lumivera::add_play_command(app, play_options);

    lumivera::RenderOptions render_options;
    CLI::App* render = lumivera::add_render_command(app, render_options);

    const lumivera::AuthoringCommands authoring(app);  // check, classes, schema

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // --help and --version end here with 0.
        if (error.get_exit_code() == 0) return app.exit(error);
        // Every mistake in the arguments is one line from the command it was given to.
        const std::vector<CLI::App*> given = app.get_subcommands();
        const std::string command = given.empty() ? std::string() : given.back()->get_name();
        lumivera::Diagnostics(std::cerr, command).say(std::string(error.what()) + " (lumivera " + command +
                                                      (command.empty() ? "" : " ") + "--help tells more)");
        return lumivera::kExitUsage;
    }

    if (inspect->parsed()) return lumivera::run_inspect(inspect_options, std::cout, std::cerr);
    if (build->parsed()) return lumivera::run_build(build_options, std::cerr);
    if (play->parsed()) return lumivera::run_play(play_options, std::cerr);
    if (render->parsed()) return lumivera::run_render(render_options, std::cout, std::cerr);
    if (authoring.parsed()) return authoring.run(std::cout, std::cerr);
    // Without a command: the player, with the document and soundtrack beside the executable.
    return lumivera::run_play({}, std::cerr, true);
}
