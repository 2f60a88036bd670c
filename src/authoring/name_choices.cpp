/*
 * Builds the hint that follows a failed name lookup. edit_distance scores each valid name against
 * the given one, ignoring case. name_choices keeps the first name with the lowest score and joins
 * every valid name with commas into one trailing clause.
 */
#include "authoring/name_choices.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace lumivera {

namespace {

// Levenshtein distance of the lower-case forms, one row at a time.
size_t edit_distance(std::string_view a, std::string_view b)
{
    // row[j] holds the distance from the first i characters of a to the first j of b; only one row
    // is kept, so memory is b.size() + 1 entries however long a is.
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                              std::tolower(static_cast<unsigned char>(b[j - 1]));
            // Deletion, insertion or substitution, whichever is cheapest; e.g. "opacty" against
            // "Opacity" costs one insertion, so the distance is 1.
            const size_t next = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = row[j];
            row[j] = next;
        }
    }
    return row[b.size()];
}

}  // namespace

std::string name_choices(std::string_view given, std::span<const std::string> valid)
{
    if (valid.empty()) return {};
    // A hostile name of megabytes is compared by its start only.
    given = given.substr(0, 256);
    const std::string* closest = &valid.front();
    size_t best = edit_distance(given, *closest);
    std::string all;
    for (const std::string& name : valid) {
        // Strictly less: on a tie the earlier name in `valid` stays the suggestion.
        if (const size_t distance = edit_distance(given, name); distance < best) {
            best = distance;
            closest = &name;
        }
        all += (all.empty() ? "" : ", ") + name;
    }
    return "; did you mean \"" + *closest + "\"? (" + all + ")";
}

}  // namespace lumivera
