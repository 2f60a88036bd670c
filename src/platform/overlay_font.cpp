/*
 * Renders UTF-8 lines through SDL_ttf into a caller's 8-bit coverage buffer. open starts the
 * library, opens the font and measures the width of "M" as the advance; the destructor closes the
 * font and ends that one start, so each live font keeps the library running. draw renders the
 * whole string to a temporary blended surface, then copies each pixel's alpha into the buffer,
 * clipped on all four sides.
 */
#include "platform/overlay_font.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <new>

namespace lumivera {

std::unique_ptr<OverlayFont> OverlayFont::open(const std::filesystem::path& path, int pixel_height,
                                               std::string& problem)
{
    // The library counts its starts; each font holds one until it closes.
    if (TTF_Init() != 0) {
        problem = std::string("the font library cannot start: ") + TTF_GetError();
        return nullptr;
    }
    std::unique_ptr<OverlayFont> font(new (std::nothrow) OverlayFont());
    if (!font) {
        TTF_Quit();
        problem = "out of memory";
        return nullptr;
    }
    font->font_ = TTF_OpenFont(path.c_str(), pixel_height);
    if (!font->font_) {
        problem = path.string() + ": " + TTF_GetError();
        return nullptr;  // the destructor ends the library's start
    }
    int width = 0;
    int height = 0;
    // advance_ stays 0 when the size cannot be measured.
    if (TTF_SizeUTF8(font->font_, "M", &width, &height) == 0) font->advance_ = width;
    font->text_.reserve(128);
    return font;
}

OverlayFont::~OverlayFont()
{
    if (font_) TTF_CloseFont(font_);
    TTF_Quit();
}

int OverlayFont::get_line_height() const
{
    return TTF_FontLineSkip(font_);
}

int OverlayFont::draw(std::string_view text, std::span<uint8_t> coverage, int width, int left, int top)
{
    // A width of 0 would divide by zero when the buffer's height is derived below.
    if (text.empty() || width <= 0) return 0;
    text_.assign(text);
    // Blended: white glyphs whose alpha is the coverage, in 32-bit ARGB.
    SDL_Surface* glyphs = TTF_RenderUTF8_Blended(font_, text_.c_str(), SDL_Color{255, 255, 255, 255});
    if (!glyphs) return 0;
    // Rows the buffer holds: 2000 bytes at width 100 give 20, and a partial last row is not drawn
    // into.
    const int height = static_cast<int>(coverage.size() / static_cast<size_t>(width));
    if (SDL_LockSurface(glyphs) == 0) {
        for (int y = 0; y < glyphs->h && top + y < height; ++y) {
            // A negative top skips glyph rows above the buffer; with top -3 the first three are
            // dropped.
            if (top + y < 0) continue;
            const auto* row =
                reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(glyphs->pixels) + y * glyphs->pitch);
            uint8_t* out = coverage.data() + static_cast<size_t>(top + y) * static_cast<size_t>(width);
            for (int x = std::max(0, -left); x < glyphs->w && left + x < width; ++x) {
                const uint8_t alpha = static_cast<uint8_t>(row[x] >> 24);
                // Keeping the larger value lets overlapping or repeated text add up without
                // lowering coverage already drawn.
                out[left + x] = std::max(out[left + x], alpha);
            }
        }
        SDL_UnlockSurface(glyphs);
    }
    const int drawn = glyphs->w;
    SDL_FreeSurface(glyphs);
    return drawn;
}

}  // namespace lumivera
