/*
 * Draws a composition's timeline into a PNG: a ruler with second ticks and numbers, a marker row,
 * one bar for each layer and effect coloured where it is active, and the soundtrack's band 0
 * loudness along the bottom. run_timeline sizes the picture from the composition's length in
 * seconds and adds rows until the height limit. It then paints column by column, each column
 * standing for a span of ticks. Last it writes labels (when the font opens) and the marker lines
 * over the rest. TimelinePicture holds the RGB pixels and clips every fill and text to its bounds.
 */
#include "cli/inspect_timeline.h"

#include "platform/diagnostics.h"
#include "app/music_clock.h"
#include "app/player_overlay.h"
#include "app/soundtrack_spectrum.h"
#include "cli/exit_codes.h"
#include "cli/inspect.h"
#include "cli/soundtrack_choice.h"
#include "platform/overlay_font.h"
#include "platform/png_file.h"
#include "plugins/spectrum/audio_spectrum.h"
#include "timeline/composition.h"
#include "timeline/effect.h"
#include "timeline/layer.h"
#include "timeline/ticks.h"
#include "timeline/time_segment_list.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string_view>
#include <vector>

namespace lumivera {

namespace {

using Rgb = std::array<uint8_t, 3>;

constexpr Rgb kBackground{24, 24, 24};
constexpr Rgb kIdleRow{44, 44, 44};
constexpr Rgb kRuler{64, 64, 64};
constexpr Rgb kSecondTick{160, 160, 160};
constexpr Rgb kMarker{255, 220, 0};
constexpr Rgb kLevel{90, 220, 120};
constexpr Rgb kLabel{255, 255, 255};
constexpr Rgb kRulerNumber{210, 210, 210};
// A label longer than this is cut: it could not be read across the picture anyway.
constexpr size_t kMaxLabel = 80;
// Seconds between numbers on the ruler: the fewest that keep the numbers apart.
constexpr std::array<int, 12> kNumberSteps{1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 1800, 3600};
// Layers take these in turn; their effects a lighter shade of the layer's.
constexpr std::array<Rgb, 6> kLayerColours{
    {{220, 70, 70}, {70, 150, 230}, {200, 110, 220}, {230, 150, 50}, {60, 190, 170}, {150, 200, 60}}};

Rgb lighter(const Rgb& colour)
{
    // Halfway to white: {220, 70, 70} becomes {237, 162, 162}.
    return {uint8_t((colour[0] + 255) / 2), uint8_t((colour[1] + 255) / 2), uint8_t((colour[2] + 255) / 2)};
}

class TimelinePicture {
public:
    // Three bytes for each pixel, rows from the top, all filled with the background at first.
    TimelinePicture(int width, int height) : width_(width), height_(height), pixels_(size_t(width) * size_t(height) * 3)
    {
        fill(0, 0, width, height, kBackground);
    }

    void fill(int left, int top, int right, int bottom, const Rgb& colour)
    {
        // The rectangle is clipped to the picture; an empty or inverted one draws nothing.
        for (int y = std::max(top, 0); y < std::min(bottom, height_); ++y)
            for (int x = std::max(left, 0); x < std::min(right, width_); ++x)
                std::copy(colour.begin(), colour.end(), pixels_.begin() + (ptrdiff_t(y) * width_ + x) * 3);
    }

    // Writes `text` in `colour` with its top left corner at (left, top), clipped at `right`.
    void write_text(OverlayFont& font, std::string_view text, int left, int top, int right, const Rgb& colour)
    {
        // At least 1, so the division below never divides by zero.
        const int advance = std::max(font.get_advance(), 1);
        const int line = font.get_line_height();
        right = std::min(right, width_);
        if (right <= left || line <= 0) return;
        // Only the characters that fit (and never half of one).
        size_t fits = std::min({text.size(), kMaxLabel, size_t((right - left) / advance) + 1});
        while (fits > 0 && fits < text.size() && (static_cast<unsigned char>(text[fits]) & 0xC0) == 0x80) --fits;
        text = text.substr(0, fits);
        // The text's width plus one advance of margin, no wider than the room: 6 bytes at 8 pixels
        // give 56, cut to 50.
        const int box = std::min(right - left, int(text.size()) * advance + advance);
        if (text.empty() || box <= 0) return;
        // A coverage mask the size of the box, which the font fills with an alpha value for each
        // pixel.
        std::vector<uint8_t> coverage(size_t(box) * size_t(line), 0);
        font.draw(text, coverage, box, 0, 0);
        for (int y = std::max(top, 0); y < std::min(top + line, height_); ++y) {
            for (int x = std::max(left, 0); x < std::min(left + box, width_); ++x) {
                const int alpha = coverage[size_t(y - top) * size_t(box) + size_t(x - left)];
                uint8_t* pixel = &pixels_[(size_t(y) * size_t(width_) + size_t(x)) * 3];
                // Alpha 255 gives the colour, 0 keeps the pixel, and 128 mixes the two about
                // equally.
                for (size_t c = 0; c < 3; ++c) pixel[c] = uint8_t((pixel[c] * (255 - alpha) + colour[c] * alpha) / 255);
            }
        }
    }

    bool write(const std::string& path, std::string& error) const
    {
        return write_png_file(path, width_, height_, 24, pixels_, RowOrder::kTopFirst, error);
    }

private:
    int width_;
    int height_;
    std::vector<uint8_t> pixels_;
};

// One bar of the picture: a layer, or an effect of a layer.
struct Row {
    const LayerC* layer;
    const EffectC* effect;  // null for the layer's own bar
    Rgb colour;
};

bool layer_active(const LayerC& layer, int32_t time)
{
    const TimeSegmentListC* segments = layer.get_time_segments();
    // A layer without a segment list is never active.
    return segments && segments->is_active(time);
}

// As the layer traversal decides which effects draw.
bool effect_active(const LayerC& layer, const EffectC& effect, int32_t time)
{
    const TimeSegmentListC* segments = effect.get_time_segments();
    // The layer check runs first, so the layer's segment list is never null when its offset is
    // read; the effect's segments are asked at the time less that offset.
    return layer_active(layer, time) && segments &&
           segments->is_active(ticks_sub(time, layer.get_time_segments()->get_offset()));
}

}  // namespace

int TimelineLayout::width(double seconds)
{
    // A length that is not finite gives 0, which the clamp raises to kMinWidth.
    const double wanted = std::ceil(seconds * kPixelsPerSecond);
    return int(std::clamp(std::isfinite(wanted) ? wanted : 0.0, double(kMinWidth), double(kMaxWidth)));
}

int32_t TimelineLayout::time_of_column(int x, int width, int32_t length)
{
    // The middle of column x in ticks: with a width of 100 and a length of 1000, column 0 is tick
    // 5 and column 100 (the end of the last column) is tick 1005.
    return int32_t(std::floor((double(x) + 0.5) * double(std::max(length, 1)) / double(width)));
}

int run_timeline(const InspectOptions& options, const CompositionC& composition, const Diagnostics& diagnostics)
{
    using Layout = TimelineLayout;
    // Used as ticks per second: length divided by rate gives seconds.
    const double rate = MusicClock::clock_rate(composition.get_beats_per_minute(), composition.get_beat_divisions());
    // At least 1, so the divisions by length below never divide by zero.
    const int32_t length = std::max(composition.get_length(), 1);
    const int width = Layout::width(rate > 0.0 ? double(length) / rate : 0.0);

    std::vector<Row> rows;
    // The height starts with the ruler and the marker row; each row adds a gap and its own height,
    // and a row that would leave no room for the band bar under kMaxHeight is only counted in
    // left_out.
    int height = Layout::kRulerHeight + Layout::kMarkerRowHeight;
    int left_out = 0;
    auto add_row = [&](const LayerC& layer, const EffectC* effect, const Rgb& colour) {
        const int row_height = Layout::kGap + (effect ? Layout::kEffectHeight : Layout::kLayerHeight);
        if (height + row_height + Layout::kGap + Layout::kBandHeight > Layout::kMaxHeight) {
            ++left_out;
            return;
        }
        rows.push_back({&layer, effect, colour});
        height += row_height;
    };
    for (int l = 0; l < composition.get_layer_count(); ++l) {
        const LayerC* layer = composition.get_layer(l);
        if (!layer) continue;
        // Colours go by layer index, null layers included: layer 7 takes colour 1.
        const Rgb& colour = kLayerColours[size_t(l) % kLayerColours.size()];
        add_row(*layer, nullptr, colour);
        for (int e = 0; e < layer->get_effect_count(); ++e)
            if (const EffectC* effect = layer->get_effect(e)) add_row(*layer, effect, lighter(colour));
    }
    if (left_out > 0)
        diagnostics.say(std::to_string(left_out) + " layers and effects do not fit in the picture and are left out");

    const SoundtrackChoice soundtrack(options.path, options.music);
    diagnostics.say(soundtrack.describe());
    AudioSpectrumC spectrum;
    // Without a soundtrack the spectrum stays empty, and the band bar stays background.
    if (!soundtrack.path().empty()) {
        SoundtrackSpectrum feed;
        feed.start(spectrum, soundtrack.path(), true, diagnostics);
    }
    // The band bar sits one gap below the last row; the height is final from here on.
    const int band_top = height + Layout::kGap;
    height = band_top + Layout::kBandHeight;

    TimelinePicture picture(width, height);
    for (int x = 0; x < width; ++x) {
        const int32_t time = Layout::time_of_column(x, width, length);
        const int32_t next = Layout::time_of_column(x + 1, width, length);
        // A tick where a whole second begins within the column.
        const bool second = rate > 0.0 && std::floor(double(time) / rate) != std::floor(double(next) / rate);
        picture.fill(x, 0, x + 1, Layout::kRulerHeight, second ? kSecondTick : kRuler);
        int top = Layout::kRulerHeight + Layout::kMarkerRowHeight;
        for (const Row& row : rows) {
            top += Layout::kGap;
            const int bottom = top + (row.effect ? Layout::kEffectHeight : Layout::kLayerHeight);
            const bool active =
                row.effect ? effect_active(*row.layer, *row.effect, time) : layer_active(*row.layer, time);
            picture.fill(x, top, x + 1, bottom, active ? row.colour : kIdleRow);
            top = bottom;
        }
        // The loudest of band 0 over the column, as a bar up from the bottom.
        if (spectrum.get_band_count() > 0 && rate > 0.0) {
            const int frames = spectrum.get_frame_count();
            // Turns ticks into a spectrum frame, clamped to [0, frames].
            const auto frame_at = [&](int32_t t) {
                return int(
                    std::clamp(std::floor(double(t) / rate * AudioSpectrumC::kFramesPerSecond), 0.0, double(frames)));
            };
            const uint8_t* levels = spectrum.get_band_data(0);
            int level = 0;
            // At least one frame for each column, even when a column is narrower than a frame; the
            // loudest one wins.
            for (int f = frame_at(time); f < std::max(frame_at(next), frame_at(time) + 1) && f < frames; ++f)
                level = std::max(level, int(levels[f]));
            // Level 255 fills the whole bar height; level 0 gives top equal to bottom and draws
            // nothing.
            picture.fill(x, height - level * Layout::kBandHeight / 255, x + 1, height, kLevel);
        }
    }
    // The words: the seconds on the ruler, each layer's name on its bar, each marker's name
    // beside its line. Without the font the picture goes without them.
    std::string problem;
    const std::unique_ptr<OverlayFont> font =
        OverlayFont::open(PlayerOverlay::kDefaultFont, Layout::kFontPixels, problem);
    // A missing font is not fatal: the picture is drawn without words.
    if (!font) diagnostics.say("no words in the picture: " + problem);
    const double pixels_per_second = rate > 0.0 ? double(width) * rate / double(length) : 0.0;
    if (font && pixels_per_second > 0.0) {
        // The widest number is the last second's digits plus one, in advances: 125 s with an
        // advance of 8 is 32 pixels, so at 20 pixels a second the step is 2, the first one 36
        // pixels apart.
        const int widest = int(std::to_string(int64_t(double(length) / rate)).size() + 1) * font->get_advance();
        int step = 0;
        for (int candidate : kNumberSteps) {
            if (double(candidate) * pixels_per_second >= double(widest + 4)) {
                step = candidate;
                break;
            }
        }
        // Numbers go at each multiple of step before the end; none when no step spaces them far
        // enough apart, since step then stays 0.
        for (int64_t second = step; step > 0 && double(second) * rate < double(length); second += step) {
            const int x = int(std::floor(double(second) * pixels_per_second));
            picture.write_text(*font, std::to_string(second), x + 2, 0, width, kRulerNumber);
        }
    }
    if (font) {
        int top = Layout::kRulerHeight + Layout::kMarkerRowHeight;
        for (const Row& row : rows) {
            top += Layout::kGap;
            // Only a layer's bar gets its name, centred in the bar's height; effect bars stay
            // unlabelled.
            if (!row.effect)
                picture.write_text(*font, row.layer->get_name(), 3,
                                   top + (Layout::kLayerHeight - font->get_line_height()) / 2, width, kLabel);
            top += row.effect ? Layout::kEffectHeight : Layout::kLayerHeight;
        }
    }
    // Markers last, two pixels wide so that one at 0 shows at the picture's edge.
    for (int i = 0; i < composition.get_marker_count(); ++i) {
        const CompositionMarker* marker = composition.get_marker(i);
        // Markers outside [0, length) are skipped.
        if (!marker || marker->key < 0 || marker->key >= length) continue;
        // A key of 500 in a length of 1000 on a picture 1000 wide lands at column 500.
        const int x = int(double(marker->key) * double(width) / double(length));
        picture.fill(x, 0, x + 2, height, kMarker);
        // The name goes in the marker row just under the ruler, right of the line.
        if (font) picture.write_text(*font, marker->name, x + 4, Layout::kRulerHeight, width, kMarker);
    }
    std::string error;
    // A picture that cannot be written gives one line and exit 1.
    if (!picture.write(options.timeline_png, error)) {
        diagnostics.say("cannot write " + options.timeline_png + ": " + error);
        return kExitUnusable;
    }
    return kExitDone;
}

}  // namespace lumivera
