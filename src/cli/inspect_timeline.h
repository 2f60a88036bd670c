#pragma once

#include <cstdint>
#include <string>

namespace lumivera {

class CompositionC;
class Diagnostics;
struct InspectOptions;

// How `inspect DOC --timeline FILE.png` lays out its picture. Time runs across, kPixelsPerSecond
// pixels to a second (fewer for a demo longer than kMaxWidth allows). Down the picture: a ruler
// with a tick each second, numbered (every few seconds where numbers would crowd); a row for the
// markers' names; for each layer in the composition's order a bar where the layer is active,
// with its name at the left, then a thinner bar for each of its effects where the effect draws,
// each bar below a gap; the levels of the soundtrack's band 0 at the bottom. Each marker is a
// yellow line two pixels wide from top to bottom, its name to its right in the markers' row.
struct TimelineLayout {
    static constexpr int kPixelsPerSecond = 50;
    static constexpr int kMinWidth = 64;
    static constexpr int kMaxWidth = 8192;
    static constexpr int kMaxHeight = 4096;
    static constexpr int kRulerHeight = 14;
    static constexpr int kMarkerRowHeight = 14;
    static constexpr int kFontPixels = 10;
    static constexpr int kGap = 2;
    static constexpr int kLayerHeight = 14;
    static constexpr int kEffectHeight = 8;
    static constexpr int kBandHeight = 48;

    // The picture's width for a composition of `seconds`.
    static int width(double seconds);
    // The demo time column `x` of `width` shows: its middle.
    static int32_t time_of_column(int x, int width, int32_t length);
};

// Draws the timeline of `composition` into the PNG file options.timeline_png; the soundtrack
// (options.music, or the one beside options.path) gives band 0, and one line names it or says
// there is none. Returns the exit code.
int run_timeline(const InspectOptions& options, const CompositionC& composition, const Diagnostics& diagnostics);

}  // namespace lumivera
