#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumivera {

// Splits text into words as a POSIX shell splits a simple command, with nothing else a shell
// does: blanks separate words, single quotes keep everything, double quotes keep all but a
// backslash before ", \, $ or `, and a backslash outside quotes keeps the next character.
// No variable, command or glob is ever expanded. False with `error` for an unfinished quote.
bool split_shell_words(std::string_view text, std::vector<std::string>& words, std::string& error);

}  // namespace lumivera
