#pragma once

#include <span>
#include <string>
#include <string_view>

namespace lumivera {

// What follows "no parameter of this name" and the like: the closest of `valid` by edit distance
// (ignoring case) and all of them, "; did you mean \"Opacity\"? (Image, Opacity, ...)", so that a
// misspelt or misplaced name is one line that says what would do. Empty when `valid` is.
std::string name_choices(std::string_view given, std::span<const std::string> valid);

}  // namespace lumivera
