// The lumivera command: the player, and the tools to render, inspect and build documents.
#include "cli/build.h"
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

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // --help and --version end here with 0; every mistake in the arguments is exit code 1.
        return app.exit(error) == 0 ? 0 : 1;
    }

    if (inspect->parsed()) return lumivera::run_inspect(inspect_options, std::cout, std::cerr);
    if (build->parsed()) return lumivera::run_build(build_options, std::cerr);
    if (play->parsed()) return lumivera::run_play(play_options, std::cerr);
    if (render->parsed()) return lumivera::run_render(render_options, std::cout, std::cerr);
    // Without a command: the player, with the document and soundtrack beside the executable.
    return lumivera::run_play({}, std::cerr);
}
