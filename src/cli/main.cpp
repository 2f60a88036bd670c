// The lumivera command: the player, and the tools to render, inspect and build documents.
#include "cli/inspect.h"

#include <CLI/CLI.hpp>

#include <iostream>

int main(int argc, char** argv)
{
    CLI::App app{"Lumivera Player: plays, renders, inspects and builds Lumivera demo documents"};
    app.set_version_flag("--version", std::string("lumivera ") + LUMIVERA_VERSION);

    lumivera::InspectOptions inspect_options;
    CLI::App* inspect = lumivera::add_inspect_command(app, inspect_options);

    CLI11_PARSE(app, argc, argv);

    if (inspect->parsed()) return lumivera::run_inspect(inspect_options, std::cout, std::cerr);
    return 0;
}
