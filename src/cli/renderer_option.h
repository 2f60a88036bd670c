#pragma once

#include "platform/renderer_kind.h"

#include <string>

namespace CLI {
class App;
}

namespace lumivera {

// --renderer es1|es2|auto on a command that draws.
void add_renderer_option(CLI::App& command, std::string& renderer);

}  // namespace lumivera
