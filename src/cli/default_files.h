#pragma once

#include <filesystem>
#include <string>

namespace lumivera {

// The folder of the running program, with its separator ("./" when it cannot be found); the
// player's document and soundtrack lie there.
std::string executable_directory();

// The soundtrack of a document for the commands that do not play it: the file given on the
// command line, else the player's soundtrack beside the document, else beside the executable;
// empty when there is none.
std::filesystem::path find_soundtrack(const std::filesystem::path& document, const std::string& given);

}  // namespace lumivera
