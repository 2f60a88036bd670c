/*
 * Translates renderer kinds to their short names and the user's word to a renderer choice; parsing
 * matches exactly, so any difference in case or spacing gives no value.
 */
#include "platform/renderer_kind.h"

namespace lumivera {

std::string_view renderer_name(RendererKind kind)
{
    switch (kind) {
    case RendererKind::kEs1: return "es1";
    case RendererKind::kEs2: return "es2";
    default: return "none";
    }
}

std::optional<RendererChoice> parse_renderer_choice(std::string_view word)
{
    if (word == "auto") return RendererChoice::kAuto;
    if (word == "es1") return RendererChoice::kEs1;
    if (word == "es2") return RendererChoice::kEs2;
    return std::nullopt;
}

}  // namespace lumivera
