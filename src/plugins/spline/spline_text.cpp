#include "plugins/spline/spline_text.h"

#include <cstdio>

namespace lumivera {

namespace {

// The file's (a, b, c) is the knot's (a, c, -b).
void from_file_axes(const float (&file)[3], float (&knot)[3])
{
    knot[0] = file[0];
    knot[1] = file[2];
    knot[2] = -file[1];
}

void append_triple(std::string& text, const char* label, const float (&knot)[3])
{
    // Nine significant digits bring every float back exactly.
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, " %s: [%.9g,%.9g,%.9g]", label, double(knot[0]), double(-knot[2]),
                  double(knot[1]));
    text += buffer;
}

}  // namespace

std::optional<SplineKnot> parse_spline_knot_line(std::string_view line)
{
    const std::string terminated(line);
    int number = 0;
    float vertex[3], in[3], out[3];
    const int fields =
        std::sscanf(terminated.c_str(), "knot: %d vert: [%f,%f,%f] invec: [%f,%f,%f] outvec: [%f,%f,%f]", &number,
                    &vertex[0], &vertex[1], &vertex[2], &in[0], &in[1], &in[2], &out[0], &out[1], &out[2]);
    // The knot number and the type word are not used.
    if (fields != 10) return std::nullopt;
    SplineKnot knot{};
    from_file_axes(vertex, knot.vertex);
    from_file_axes(in, knot.in);
    from_file_axes(out, knot.out);
    return knot;
}

std::string format_spline_text(std::span<const SplineKnot> knots)
{
    std::string text = "closed: no\n";
    for (size_t i = 0; i < knots.size(); ++i) {
        text += "knot: " + std::to_string(i);
        append_triple(text, "vert", knots[i].vertex);
        append_triple(text, "invec", knots[i].in);
        append_triple(text, "outvec", knots[i].out);
        text += " type: bezier\n";
    }
    return text;
}

}  // namespace lumivera
