// The lumivera command: the player, and the tools to render, inspect and build documents.
#include "cli/command_line.h"

int main(int argc, char** argv)
{
    return lumivera::run_command_line(argc, argv, LUMIVERA_VERSION);
}
