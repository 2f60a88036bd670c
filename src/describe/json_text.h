#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace lumivera {

// Document texts are 8-bit and not UTF-8 by rule: each byte becomes the character of the same
// code (Latin-1), so that every text survives the trip through JSON and back.

// A document text as a JSON string, and back (characters above 0xFF are refused: false).
nlohmann::json text_json(std::string_view text);
bool text_from_json(const std::string& utf8, std::string& text);

// A float as the JSON number with the fewest digits that reads back as the same float.
nlohmann::json float_json(float value);

}  // namespace lumivera
