/*
 * Draws one frame of a document headless and writes it to a PNG, as the thumbnail subcommand.
 * thumbnail_time chooses the moment and thumbnail_size the picture size. write_thumbnail's
 * configure step sets the display, turns off the soundtrack, and gives the application a clock
 * holding that one time plus a sink that writes the file. After run_player, success depends on
 * whether the sink wrote the file, not on the run's result alone.
 */
#include "cli/thumbnail.h"

#include "app/entry_point.h"
#include "app/frame_sink.h"
#include "app/schedule_clock.h"
#include "cli/exit_codes.h"
#include "cli/input_file.h"
#include "core/device_driver.h"
#include "platform/png_file.h"
#include "timeline/composition.h"
#include "timeline/document.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <optional>
#include <ostream>
#include <vector>

namespace lumivera {

namespace {

// Matched exactly, case included, against marker names.
constexpr std::string_view kThumbnailMarker = "thumbnail";

// Takes the one frame drawn and writes it to a PNG file.
class PictureFileSink final : public FrameSink {
public:
    explicit PictureFileSink(std::string path) : path_(std::move(path)) {}

    bool take_frame(DeviceDriverC& device, size_t, int32_t) override
    {
        int width = 0;
        int height = 0;
        if (!device.read_pixels(rgba_, width, height, true)) {
            problem_ = "the frame could not be read back";
            return false;
        }
        // On a failed write, problem_ is handed to write_png_file to fill in, for write_thumbnail
        // to say.
        if (!write_png_file(path_, width, height, 32, rgba_, RowOrder::kBottomFirst, problem_)) return false;
        // Only a written file counts as success in write_thumbnail.
        written_ = true;
        return true;
    }

    bool written() const { return written_; }
    const std::string& problem() const { return problem_; }

private:
    std::string path_;
    std::vector<uint8_t> rgba_;
    std::string problem_;
    bool written_ = false;
};

}  // namespace

int32_t thumbnail_time(const CompositionC& composition)
{
    const int32_t length = composition.get_length();
    // Markers before 0, or at or past the length, are passed over.
    const auto inside = [length](int32_t key) { return key >= 0 && key < length; };
    std::optional<int32_t> first_after_zero;
    // The "thumbnail" marker wins wherever it sits in the list; otherwise the earliest marker
    // after 0 wins, whatever the order. Example: markers at 500, 0 and 200 in a length of 1000
    // give 200; with no markers the answer is 1000/3 = 333.
    for (int i = 0; i < composition.get_marker_count(); ++i) {
        const CompositionMarker* marker = composition.get_marker(i);
        if (!marker || !inside(marker->key)) continue;
        if (marker->name == kThumbnailMarker) return marker->key;
        if (marker->key > 0 && (!first_after_zero || marker->key < *first_after_zero)) first_after_zero = marker->key;
    }
    if (first_after_zero) return *first_after_zero;
    // A length of zero or less gives time 0; no marker can be inside it then.
    return length > 0 ? length / 3 : 0;
}

bool thumbnail_size(int width, int height, int longer, int& thumbnail_width, int& thumbnail_height)
{
    if (width < 1 || height < 1 || width > kMaxPictureSide || height > kMaxPictureSide || longer < 1) return false;
    // Example: 1920x1080 with longer 256 gives 256 by round(1080*256/1920) = 144. A square picture
    // gives 256x256, and a very thin picture keeps its short side at least 1.
    const auto shorter = [longer](int side, int other) {
        return std::max(1, int(std::lround(double(side) * double(longer) / double(other))));
    };
    thumbnail_width = width >= height ? longer : shorter(width, height);
    thumbnail_height = width >= height ? shorter(height, width) : longer;
    return true;
}

int write_thumbnail(const ThumbnailRequest& request, const Diagnostics& diagnostics)
{
    if (const std::string problem = input_file_problem(request.document); !problem.empty()) {
        diagnostics.say(problem);
        return kExitUnusable;
    }
    PlayerOptions player;
    player.document = request.document;
    player.diagnostics = diagnostics;
    player.display.kind = DisplayOptions::kHeadless;
    // Optional because the clock can only be built in configure, once the composition and so the
    // time are known.
    std::optional<ScheduleClock> clock;
    PictureFileSink sink(request.out);
    player.configure = [&](ApplicationC& application) {
        const CompositionC& composition = application.get_document()->get_composition();
        int width = 0;
        int height = 0;
        if (!thumbnail_size(composition.get_width(), composition.get_height(), request.size, width, height)) {
            diagnostics.say(request.document + ": the picture size " + std::to_string(composition.get_width()) + "x" +
                            std::to_string(composition.get_height()) + " is not one to draw");
            return int(kExitUnusable);
        }
        application.set_display({DisplayOptions::kHeadless, width, height, RendererChoice::kAuto});
        // A thumbnail is quick and quiet: no soundtrack is decoded for the audio spectrum.
        application.set_spectrum_soundtrack({}, false);
        // The clock is given a single time, the one thumbnail_time picks.
        clock.emplace(std::vector<int32_t>{thumbnail_time(composition)});
        // The clock and sink are locals of write_thumbnail that stay alive across run_player,
        // which is when the application uses them through these pointers.
        application.set_clock(&*clock);
        application.set_frame_sink(&sink);
        return int(kExitDone);
    };
    const int result = run_player(player);
    // A positive result is a refusal that configure or the load has already said.
    if (result > 0) return result;
    if (!sink.written()) {
        // A failed load or device has said so; a frame that was not written has not.
        if (result == 0)
            diagnostics.say(sink.problem().empty() ? request.document + ": no frame was drawn" : sink.problem());
        // A negative result also ends here as kExitUnusable, with no further line.
        return kExitUnusable;
    }
    return kExitDone;
}

CLI::App* add_thumbnail_command(CLI::App& app, ThumbnailRequest& request)
{
    CLI::App* thumbnail =
        app.add_subcommand("thumbnail",
                           "Write a PNG picture of a document for file managers, without a screen: the frame at its "
                           "\"thumbnail\" marker, else at its first marker after 0, else at a third of its length");
    thumbnail->add_option("document", request.document, "Document to picture")->required();
    thumbnail->add_option("out", request.out, "PNG file to write")->required();
    // CLI11 keeps --size within range at parse time; thumbnail_size still checks its own bounds
    // for other callers.
    thumbnail->add_option("--size", request.size, "Pixels of the picture's longer side (default 256)")
        ->check(CLI::Range(1, kMaxPictureSide));
    return thumbnail;
}

int run_thumbnail(const ThumbnailRequest& request, std::ostream& err)
{
    return write_thumbnail(request, Diagnostics(err, "thumbnail"));
}

}  // namespace lumivera
