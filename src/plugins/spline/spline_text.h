#pragma once

#include "plugins/spline/spline_importer.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace lumivera {

// The spline text format: a first line "closed: <word>", then one line per knot,
// "knot: <n> vert: [x,y,z] invec: [x,y,z] outvec: [x,y,z] type: <word>". The file's axes are
// those of the modelling tool, z up: a triple (a, b, c) is the knot's (a, c, -b).

// The knot of one knot line; nothing for a line that is not one.
std::optional<SplineKnot> parse_spline_knot_line(std::string_view line);

// The text of a whole spline, which parse_spline_knot_line reads back to the same floats.
std::string format_spline_text(std::span<const SplineKnot> knots);

}  // namespace lumivera
