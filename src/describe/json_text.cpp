/*
 * Converts between the 8-bit Latin-1 text the documents hold and JSON. Floats print as their
 * shortest decimal, and non-finite ones as null. Each text byte becomes the Unicode code point of
 * the same value, encoded as UTF-8 and decoded back.
 */
#include "describe/json_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace lumivera {

nlohmann::json float_json(float value)
{
    if (!std::isfinite(value)) return nullptr;
    // The shortest decimal text of the float, read as a double, prints back as that same text.
    char text[32];
    // One byte is left for the terminator. For example, 0.1f gives "0.1", where widening the float
    // directly would give 0.100000001490116.
    const auto result = std::to_chars(text, text + sizeof text - 1, value);
    *result.ptr = '\0';
    return std::strtod(text, nullptr);
}

nlohmann::json text_json(std::string_view text)
{
    std::string utf8;
    utf8.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            utf8 += c;
        } else {
            // Bytes 0x80–0xFF become two UTF-8 bytes: 0xE9 gives 0xC3 0xA9.
            utf8 += static_cast<char>(0xC0 | (byte >> 6));
            utf8 += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return utf8;
}

bool text_from_json(const std::string& utf8, std::string& text)
{
    text.clear();
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte < 0x80) {
            text += static_cast<char>(byte);
        } else if ((byte == 0xC2 || byte == 0xC3) && i + 1 < utf8.size() &&
                   (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) {
            text += static_cast<char>(((byte & 0x03) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F));
            ++i;
        } else {
            // Any other lead byte, or a lead byte with no continuation byte, is refused.
            return false;
        }
    }
    return true;
}

}  // namespace lumivera
