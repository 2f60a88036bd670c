/*
 * Builds the player's overlay lines and word-wraps a message into a bounded number of lines.
 * compose_overlay_text turns the tick time into seconds with the composition's tempo, names the
 * active renderer and picks the latest marker at or before the time. wrap_message drops outer
 * spaces and breaks each line at its last fitting space. Failing that, it cuts the line at a UTF-8
 * character start.
 */
#include "app/overlay_text.h"

#include "app/music_clock.h"
#include "render/fixed_function.h"
#include "platform/renderer_kind.h"
#include "timeline/composition.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace lumivera {

void compose_overlay_text(const CompositionC& composition, int32_t time, double frames_per_second, bool paused,
                          std::string& text)
{
    const double ticks_per_second =
        MusicClock::clock_rate(composition.get_beats_per_minute(), composition.get_beat_divisions());
    std::array<char, 64> line{};
    // A zero rate shows 0 s instead of dividing by zero.
    const double seconds = ticks_per_second > 0.0 ? double(time) / ticks_per_second : 0.0;
    // The renderer in use, as `--renderer auto` may pick either.
    const std::string_view renderer = renderer_name(FixedFunction::current().kind());
    std::snprintf(line.data(), line.size(), "%.2f s  %.1f fps  %.*s\n", seconds, frames_per_second,
                  int(renderer.size()), renderer.data());
    text.assign(line.data());
    const CompositionMarker* current = nullptr;
    for (int i = 0; i < composition.get_marker_count(); ++i) {
        const CompositionMarker* marker = composition.get_marker(i);
        // Ties go to the later marker in index order, because >= replaces the current one.
        if (marker && marker->key <= time && (!current || marker->key >= current->key)) current = marker;
    }
    if (current && !current->name.empty()) {
        text += current->name;
        text += '\n';
    }
    if (paused) text += "paused\n";
}

namespace {
// Where `text` may be cut at or before `at` without splitting a UTF-8 character.
size_t character_boundary(std::string_view text, size_t at)
{
    at = std::min(at, text.size());
    while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    return at;
}

std::string_view without_trailing_spaces(std::string_view text)
{
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}
}  // namespace

void wrap_message(std::string_view message, size_t columns, size_t lines, std::string& text)
{
    // At least 4 columns keep room for one character before the last line's "...".
    columns = std::max<size_t>(columns, 4);
    message = without_trailing_spaces(message);
    // Example: "hello world foo" in 8 columns and 2 lines gives "hello", then "world..." because
    // the last line has room 5 and breaks at the space there.
    for (size_t line = 0; line < lines; ++line) {
        while (!message.empty() && message.front() == ' ') message.remove_prefix(1);
        if (message.empty()) return;
        if (message.size() <= columns) {
            text.append(message).push_back('\n');
            return;
        }
        const bool last = line + 1 == lines;
        // The last line keeps three columns for "..."; 20 columns leave 17.
        const size_t room = last ? columns - 3 : columns;
        // The last space that leaves the line's words whole; none: the word is cut.
        const size_t space = message.rfind(' ', room);
        // Without a usable space the line is cut at room, backed off to a character start.
        size_t take = space == std::string_view::npos || space == 0 ? character_boundary(message, room) : space;
        // A boundary of 0 would take nothing and never progress, so the cut falls at room instead.
        if (take == 0) take = room;
        text.append(without_trailing_spaces(message.substr(0, take)));
        if (last) text.append("...");
        text.push_back('\n');
        message.remove_prefix(take);
    }
}

}  // namespace lumivera
