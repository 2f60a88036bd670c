#pragma once

#include <optional>
#include <string_view>

namespace lumivera {

// Which renderer draws: GL ES 1.1's fixed function, or GL ES 2.0 shaders that emulate it.
enum class RendererKind { kNone, kEs1, kEs2 };

// What the user asked for: one renderer, or the first the driver offers (es1, then es2).
enum class RendererChoice { kAuto, kEs1, kEs2 };

// Whether this platform's GL offers the renderer: a desktop's EGL gives GL ES 1.1 and 2.0, a
// browser's WebGL only 2.0. Known when compiling, so that a build for a browser holds none of
// GL ES 1.1's calls, which WebGL does not have.
constexpr bool platform_offers(RendererKind kind)
{
#ifdef __EMSCRIPTEN__
    constexpr bool browser = true;
#else
    constexpr bool browser = false;
#endif
    return kind == RendererKind::kEs2 || (kind == RendererKind::kEs1 && !browser);
}

// "es1", "es2" ("none" without a context).
std::string_view renderer_name(RendererKind kind);

// The choice "auto", "es1" or "es2" names; nothing for any other word.
std::optional<RendererChoice> parse_renderer_choice(std::string_view word);

}  // namespace lumivera
