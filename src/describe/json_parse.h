#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace lumivera {

// Parses a description as nlohmann::json::parse does (throwing its parse errors), and notes the
// first member name an object gives twice, which the parse would silently settle on the last of:
// `duplicate` is then its path ("composition.layers[0].name"), else empty.
nlohmann::json parse_json_noting_duplicates(std::string_view text, std::string& duplicate);

}  // namespace lumivera
