/*
 * Adds a --renderer option that stores its text in `renderer`; CLI11 rejects any value but auto,
 * es1 or es2 when the command line is parsed.
 */
#include "cli/renderer_option.h"

#include <CLI/CLI.hpp>

namespace lumivera {

void add_renderer_option(CLI::App& command, std::string& renderer)
{
    command
        .add_option("--renderer", renderer,
                    "Draw with GL ES 1.1 (es1), with GL ES 2.0 shaders (es2), or with the first the driver "
                    "offers (auto, the default)")
        ->check(CLI::IsMember({"auto", "es1", "es2"}));
}

}  // namespace lumivera
