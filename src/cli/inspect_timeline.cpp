#include "cli/inspect_timeline.h"

#include "app/diagnostics.h"
#include "app/music_clock.h"
#include "app/soundtrack_spectrum.h"
#include "cli/exit_codes.h"
#include "cli/inspect.h"
#include "cli/soundtrack_choice.h"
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
// Layers take these in turn; their effects a lighter shade of the layer's.
constexpr std::array<Rgb, 6> kLayerColours{{{220, 70, 70}, {70, 150, 230}, {200, 110, 220},
                                            {230, 150, 50}, {60, 190, 170}, {150, 200, 60}}};

Rgb lighter(const Rgb& colour)
{
    return {uint8_t((colour[0] + 255) / 2), uint8_t((colour[1] + 255) / 2), uint8_t((colour[2] + 255) / 2)};
}

class TimelinePicture {
public:
    TimelinePicture(int width, int height) : width_(width), height_(height), pixels_(size_t(width) * size_t(height) * 3)
    {
        fill(0, 0, width, height, kBackground);
    }

    void fill(int left, int top, int right, int bottom, const Rgb& colour)
    {
        for (int y = std::max(top, 0); y < std::min(bottom, height_); ++y)
            for (int x = std::max(left, 0); x < std::min(right, width_); ++x)
                std::copy(colour.begin(), colour.end(), pixels_.begin() + (ptrdiff_t(y) * width_ + x) * 3);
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
    return segments && segments->is_active(time);
}

// As the layer traversal decides which effects draw.
bool effect_active(const LayerC& layer, const EffectC& effect, int32_t time)
{
    const TimeSegmentListC* segments = effect.get_time_segments();
    return layer_active(layer, time) && segments &&
           segments->is_active(ticks_sub(time, layer.get_time_segments()->get_offset()));
}

}  // namespace

int TimelineLayout::width(double seconds)
{
    const double wanted = std::ceil(seconds * kPixelsPerSecond);
    return int(std::clamp(std::isfinite(wanted) ? wanted : 0.0, double(kMinWidth), double(kMaxWidth)));
}

int32_t TimelineLayout::time_of_column(int x, int width, int32_t length)
{
    return int32_t(std::floor((double(x) + 0.5) * double(std::max(length, 1)) / double(width)));
}

int run_timeline(const InspectOptions& options, const CompositionC& composition, const Diagnostics& diagnostics)
{
    using Layout = TimelineLayout;
    const double rate = MusicClock::clock_rate(composition.get_beats_per_minute(), composition.get_beat_divisions());
    const int32_t length = std::max(composition.get_length(), 1);
    const int width = Layout::width(rate > 0.0 ? double(length) / rate : 0.0);

    std::vector<Row> rows;
    int height = Layout::kRulerHeight;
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
        const Rgb& colour = kLayerColours[size_t(l) % kLayerColours.size()];
        add_row(*layer, nullptr, colour);
        for (int e = 0; e < layer->get_effect_count(); ++e)
            if (const EffectC* effect = layer->get_effect(e)) add_row(*layer, effect, lighter(colour));
    }
    if (left_out > 0) diagnostics.say(std::to_string(left_out) + " layers and effects do not fit in the picture and are left out");

    const SoundtrackChoice soundtrack(options.path, options.music);
    diagnostics.say(soundtrack.describe());
    AudioSpectrumC spectrum;
    if (!soundtrack.path().empty()) {
        SoundtrackSpectrum feed;
        feed.start(spectrum, soundtrack.path(), true, diagnostics);
    }
    const int band_top = height + Layout::kGap;
    height = band_top + Layout::kBandHeight;

    TimelinePicture picture(width, height);
    for (int x = 0; x < width; ++x) {
        const int32_t time = Layout::time_of_column(x, width, length);
        const int32_t next = Layout::time_of_column(x + 1, width, length);
        // A tick where a whole second begins within the column.
        const bool second = rate > 0.0 && std::floor(double(time) / rate) != std::floor(double(next) / rate);
        picture.fill(x, 0, x + 1, Layout::kRulerHeight, second ? kSecondTick : kRuler);
        int top = Layout::kRulerHeight;
        for (const Row& row : rows) {
            top += Layout::kGap;
            const int bottom = top + (row.effect ? Layout::kEffectHeight : Layout::kLayerHeight);
            const bool active = row.effect ? effect_active(*row.layer, *row.effect, time) : layer_active(*row.layer, time);
            picture.fill(x, top, x + 1, bottom, active ? row.colour : kIdleRow);
            top = bottom;
        }
        // The loudest of band 0 over the column, as a bar up from the bottom.
        if (spectrum.get_band_count() > 0 && rate > 0.0) {
            const int frames = spectrum.get_frame_count();
            const auto frame_at = [&](int32_t t) {
                return int(std::clamp(std::floor(double(t) / rate * AudioSpectrumC::kFramesPerSecond), 0.0, double(frames)));
            };
            const uint8_t* levels = spectrum.get_band_data(0);
            int level = 0;
            for (int f = frame_at(time); f < std::max(frame_at(next), frame_at(time) + 1) && f < frames; ++f)
                level = std::max(level, int(levels[f]));
            picture.fill(x, height - level * Layout::kBandHeight / 255, x + 1, height, kLevel);
        }
    }
    for (int i = 0; i < composition.get_marker_count(); ++i) {
        const CompositionMarker* marker = composition.get_marker(i);
        if (!marker || marker->key < 0 || marker->key >= length) continue;
        const int x = int(double(marker->key) * double(width) / double(length));
        picture.fill(x, 0, x + 1, height, kMarker);
    }
    std::string error;
    if (!picture.write(options.timeline_png, error)) {
        diagnostics.say("cannot write " + options.timeline_png + ": " + error);
        return kExitUnusable;
    }
    return kExitDone;
}

}  // namespace lumivera
