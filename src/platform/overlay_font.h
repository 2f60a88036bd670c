#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

struct _TTF_Font;

namespace lumivera {

// A TrueType font that writes lines of text as coverage, one byte a pixel from 0 (none) to 255
// (inside a glyph), for text drawn over the picture by GL.
class OverlayFont {
public:
    // Null, with `problem` saying why, when the font library cannot start or the file does not
    // open as a font. `pixel_height` is the font's size in pixels.
    static std::unique_ptr<OverlayFont> open(const std::filesystem::path& path, int pixel_height, std::string& problem);
    ~OverlayFont();
    OverlayFont(const OverlayFont&) = delete;
    OverlayFont& operator=(const OverlayFont&) = delete;

    // Distance from one line's top to the next one's.
    int get_line_height() const;
    // Width in pixels of one character (the font is expected to be monospaced).
    int get_advance() const { return advance_; }
    // Writes `text` (UTF-8) with its top left corner at (left, top) into `coverage`, rows of
    // `width` bytes top row first, clipped to it. Answers the width the text takes (0 for none).
    int draw(std::string_view text, std::span<uint8_t> coverage, int width, int left, int top);

private:
    OverlayFont() = default;

    _TTF_Font* font_ = nullptr;
    int advance_ = 0;
    // The text with its terminating zero, for the C interface; keeps its room between calls.
    std::string text_;
};

}  // namespace lumivera
