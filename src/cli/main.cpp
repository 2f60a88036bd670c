// The lumivera command: the player, and the tools to render, inspect and build documents.
#include <CLI/CLI.hpp>

#include <iostream>

int main(int argc, char** argv)
{
    CLI::App app{"Lumivera Player: plays, renders, inspects and builds Lumivera demo documents"};
    app.set_version_flag("--version", std::string("lumivera ") + LUMIVERA_VERSION);
    CLI11_PARSE(app, argc, argv);
    return 0;
}
