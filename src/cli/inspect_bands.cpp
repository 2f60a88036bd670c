/*
 * Decodes the document's soundtrack into an audio spectrum and shows its band levels, frame by
 * frame, as text or CSV, as a grey PNG, or both. run_bands picks the soundtrack through
 * SoundtrackChoice, says which one it used, fills the spectrum through SoundtrackSpectrum, then
 * draws the picture before printing the levels.
 */
#include "cli/inspect_bands.h"

#include "platform/diagnostics.h"
#include "app/soundtrack_spectrum.h"
#include "cli/exit_codes.h"
#include "cli/inspect.h"
#include "cli/soundtrack_choice.h"
#include "platform/png_file.h"
#include "plugins/spectrum/audio_spectrum.h"

#include <cstdio>
#include <ostream>
#include <vector>

namespace lumivera {

namespace {

// Each band is a strip this many pixels high, band 0 at the top.
constexpr int kStripHeight = 16;

void print_levels(const AudioSpectrumC& spectrum, bool csv, std::ostream& out)
{
    // A header row, then one row for each frame; with two bands in CSV,
    // "frame,seconds,band0,band1", and at 60 frames a second frame 90 shows "1.500".
    const char* separator = csv ? "," : " ";
    out << (csv ? "frame,seconds" : "frame seconds");
    for (int band = 0; band < spectrum.get_band_count(); ++band) out << separator << "band" << band;
    out << '\n';
    char seconds[32];
    for (int frame = 0; frame < spectrum.get_frame_count(); ++frame) {
        std::snprintf(seconds, sizeof seconds, "%.3f", double(frame) / AudioSpectrumC::kFramesPerSecond);
        out << frame << separator << seconds;
        for (int band = 0; band < spectrum.get_band_count(); ++band)
            out << separator << int(spectrum.get_band_data(band)[frame]);
        out << '\n';
    }
}

bool draw_levels(const AudioSpectrumC& spectrum, const std::string& path, const Diagnostics& diagnostics)
{
    const int width = spectrum.get_frame_count();
    // Each band takes kStripHeight rows, so four bands make 64 rows, and y / 16 picks the band:
    // rows 16 to 31 show band 1.
    const int height = spectrum.get_band_count() * kStripHeight;
    if (width < 1 || width > kMaxPictureSide) {
        diagnostics.say(std::to_string(width) + " frames of levels do not fit in a picture");
        return false;
    }
    // Grey levels, as RGB.
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 3);
    for (int y = 0; y < height; ++y) {
        const uint8_t* levels = spectrum.get_band_data(y / kStripHeight);
        uint8_t* row = pixels.data() + size_t(y) * size_t(width) * 3;
        // The level is copied into red, green and blue alike, so each pixel is a grey as bright as
        // its level.
        for (int x = 0; x < width; ++x) row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = levels[x];
    }
    std::string error;
    if (!write_png_file(path, width, height, 24, pixels, RowOrder::kTopFirst, error)) {
        diagnostics.say("cannot write " + path + ": " + error);
        return false;
    }
    return true;
}

}  // namespace

int run_bands(const InspectOptions& options, std::ostream& out, const Diagnostics& diagnostics)
{
    const SoundtrackChoice soundtrack(options.path, options.music);
    diagnostics.say(soundtrack.describe());
    // The soundtrack's description is printed even when none was found; no path means exit 1.
    if (soundtrack.path().empty()) return kExitUnusable;
    AudioSpectrumC spectrum;
    SoundtrackSpectrum feed;
    feed.start(spectrum, soundtrack.path(), true, diagnostics);
    // No bands means the spectrum was not filled from the soundtrack, and the command exits 1.
    if (spectrum.get_band_count() == 0) return kExitUnusable;
    // The picture is drawn first; when it cannot be written, no levels are printed.
    if (!options.bands_png.empty() && !draw_levels(spectrum, options.bands_png, diagnostics)) return kExitUnusable;
    if (options.bands) print_levels(spectrum, options.csv, out);
    return kExitDone;
}

}  // namespace lumivera
