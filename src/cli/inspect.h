#pragma once

#include "plugins/builtin_asset_handlers.h"
#include "plugins/builtin_classes.h"
#include "cli/assets.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace lumivera {

class ClassRegistryC;
class CompositionC;
struct ParameterJsonOptions;

struct InspectOptions {
    std::string path;
    bool json = false;
    bool chunks = false;
    // Times at which every parameter is evaluated: ticks, or seconds with an `s` suffix.
    std::vector<std::string> at;
    // Where to write the files of the document's assets (pictures, splines, 3D scenes); empty
    // for nowhere.
    std::string extract_dir;
    // The soundtrack's band levels instead of the document: as text, as CSV, or as a picture.
    bool bands = false;
    bool csv = false;
    std::string bands_png{};
    std::string music{};  // empty: the soundtrack beside the document
    // Where to draw the timeline (inspect_timeline.h) instead of printing the document; empty for nowhere.
    std::string timeline_png{};
    // Only the markers' names, each ended by a NUL byte: what a shell completes --at and --start
    // with, whatever bytes a name holds.
    bool marker_names = false;
};

// Adds the `inspect DOC [--chunks] [--json] [--at T ...] [--extract DIR]` subcommand, filling `options`.
CLI::App* add_inspect_command(CLI::App& app, InspectOptions& options);

// Prints the document's outline (or its JSON form, or its raw chunk tree) to `out`. A document
// that cannot be read prints one line to `err` that names it and says why, and nothing to `out`.
// Returns the exit code (exit_codes.h).
// The classes are those of register_all_classes.
int run_inspect(const InspectOptions& options, std::ostream& out, std::ostream& err);
// The same with the classes of `registry` and the asset handlers of `handlers`.
int run_inspect(const InspectOptions& options, ClassRegistryC& registry, std::ostream& out, std::ostream& err,
                AssetHandlers handlers = builtin_asset_handlers());

// The outline of a composition: settings, markers, layers, effects and their parameters, each
// level indented by two more spaces. Nested compositions print the same way under their file
// entry.
void print_composition_outline(const CompositionC& composition, const ParameterJsonOptions& options, std::ostream& out);

}  // namespace lumivera
