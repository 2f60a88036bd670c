/*
 * Runs the inspect command. Once the input file passes input_file_problem, one output is chosen by
 * flag in a fixed order. The raw chunk tree and the audio bands come first and work without
 * loading the document. After loading, the choices are a timeline picture, the marker names, or
 * the outline or JSON, with every parameter evaluated at the --at times. The text outline walks
 * the text, the file list with each asset handler's lines, the devices, then the composition down
 * to layers, effects, groups and parameters. Helpers quote strings with escapes and print numbers
 * in their shortest round-trip form.
 */
#include "cli/inspect.h"

#include "plugins/builtin_classes.h"
#include "platform/diagnostics.h"
#include "app/load_messages.h"
#include "cli/assets.h"
#include "authoring/chunk_tree.h"
#include "authoring/document_json.h"
#include "cli/exit_codes.h"
#include "cli/input_file.h"
#include "cli/inspect_bands.h"
#include "cli/inspect_timeline.h"
#include "authoring/parameter_json.h"
#include "authoring/time_argument.h"
#include "core/class_registry.h"
#include "core/device_context.h"
#include "core/device_interface.h"
#include "params/parameter.h"
#include "params/parameter_group.h"
#include "timeline/composition.h"
#include "timeline/document.h"
#include "timeline/effect.h"
#include "timeline/file_handle.h"
#include "timeline/file_list.h"
#include "timeline/importable.h"
#include "timeline/layer.h"
#include "timeline/time_context.h"
#include "timeline/time_key.h"
#include "timeline/time_segment_list.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <vector>

namespace lumivera {

namespace {

// to_chars without a format gives the shortest text that reads back to the same double; 32 bytes
// exceed the longest such text (24 characters), so result.ptr always marks the end.
std::string shortest(double value)
{
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// The float overload prints 0.1f as "0.1", where widening it to double would give
// "0.10000000149011612".
std::string shortest(float value)
{
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

const char* or_empty(const char* text)
{
    return text ? text : "";
}

// Quote and backslash get a backslash; control bytes and DEL become \xNN, so a tab prints as \x09;
// bytes from 0x80 up pass unchanged, which leaves UTF-8 names readable.
std::string quoted(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + '"';
}

// Keys pair up as [start, end) spans: keys at 0, 100 and 200 give "[0, 100) (unpaired key 200)";
// fewer than two keys give "never active", and a single key adds its unpaired note.
std::string segments_text(const TimeSegmentListC* segments)
{
    if (!segments) return "none";
    std::string out = "offset " + std::to_string(segments->get_offset()) + ",";
    const int count = segments->get_key_count();
    if (count < 2) out += " never active";
    for (int i = 1; i < count; i += 2)
        out += " [" + std::to_string(segments->get_key(i - 1)->get_time()) + ", " +
               std::to_string(segments->get_key(i)->get_time()) + ")";
    if (count % 2 == 1) out += " (unpaired key " + std::to_string(segments->get_key(count - 1)->get_time()) + ")";
    return out;
}

void print_groups(const EffectC& effect, const ParameterJsonOptions& options, std::ostream& out)
{
    // Null groups and parameters are skipped; the group flags print in hex, such as 0x3.
    for (int g = 0; g < effect.get_parameter_group_count(); ++g) {
        const ParameterGroupC* group = effect.get_parameter_group(g);
        if (!group) continue;
        char flags[16];
        std::snprintf(flags, sizeof flags, "0x%x", group->get_group_flags());
        out << "        Group " << quoted(group->get_name()) << " (id " << group->get_id() << ", flags " << flags
            << "):\n";
        for (int p = 0; p < group->get_parameter_count(); ++p)
            if (const ParameterC* parameter = group->get_parameter(p))
                out << "          " << parameter_outline(*parameter, options) << '\n';
    }
}

void print_outline(const Document& document, const std::vector<int32_t>& at, AssetHandlers handlers, std::ostream& out)
{
    // The same options serve the asset handlers (through assets) and the composition's parameters:
    // the file list to look files up in, and the --at times to evaluate at.
    ParameterJsonOptions options;
    options.files = &document.get_file_list();
    options.at = at;
    const AssetDescribeContext assets = asset_describe_context(options);
    out << "Text: " << quoted(document.get_text()) << '\n';

    const FileListC& files = document.get_file_list();
    out << "Files (" << files.get_file_count() << "):\n";
    for (int i = 0; i < files.get_file_count(); ++i) {
        const FileHandleC* handle = files.get_file(i);
        if (!handle) continue;
        out << "  [" << i << "] ";
        if (const ImportableC* importable = handle->get_importable()) {
            const char* name = importable->get_file_name();
            out << or_empty(importable->get_class_name()) << importable->get_class_id().to_string() << ' '
                << quoted(name ? name : "");
        } else {
            // A handle without an importable is printed as a folder; the parent index places each
            // entry in the file tree.
            out << "folder " << quoted(or_empty(handle->get_name()));
        }
        out << ", parent " << handle->get_parent_index() << '\n';
        // When a handler is found for the importable, its outline lines are printed indented under
        // the file's entry.
        if (const AssetHandler* handler = find_asset_handler(handlers, handle->get_importable()))
            for (const std::string& line : handler->outline(*handle->get_importable(), assets))
                out << "      " << line << '\n';
    }

    const DeviceContextC& devices = document.get_device_context();
    out << "Devices (" << devices.get_count() << "):\n";
    for (int i = 0; i < devices.get_count(); ++i) {
        const DeviceInterfaceC* device = devices.get(i);
        out << "  [" << i << "] " << or_empty(device->get_name()) << device->get_class_id().to_string() << '\n';
    }

    print_composition_outline(document.get_composition(), options, out);
}

// Reads the whole file; only bad() counts as a failure, so reaching the end of the file still
// returns true.
bool read_file(const std::string& path, std::vector<uint8_t>& bytes)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

// Works on the raw bytes without the loader, so a document that does not load can still be shown,
// as long as its magic is right.
int run_chunks(const InspectOptions& options, std::ostream& out, const Diagnostics& diagnostics)
{
    std::vector<uint8_t> bytes;
    if (!read_file(options.path, bytes)) {
        diagnostics.say(options.path + ": cannot open file for input");
        return kExitUnusable;
    }
    const ChunkTree tree = parse_chunk_tree(bytes);
    if (!tree.magic_ok) {
        diagnostics.say(options.path + ": not a Lumivera document (wrong magic)");
        return kExitUnusable;
    }
    if (options.json)
        out << chunk_tree_json(tree).dump(2) << '\n';
    else
        out << format_chunk_tree(tree);
    return 0;
}

}  // namespace

void print_composition_outline(const CompositionC& composition, const ParameterJsonOptions& options, std::ostream& out)
{
    // Seconds are length divided by ticks per second: a length of 600 at 60 ticks per second
    // prints "(10 s)".
    const double ticks_per_second = TimeContextC::compute_ticks_per_second(
        composition.get_beats_per_minute(), composition.get_beat_divisions(), composition.get_steps_per_division());
    out << "Composition " << quoted(composition.get_name()) << ": " << composition.get_width() << " x "
        << composition.get_height() << ", length " << composition.get_length() << " ticks ("
        << shortest(composition.get_length() / ticks_per_second) << " s)\n";
    out << "  Tempo: " << composition.get_beats_per_minute() << " beats per minute, "
        << composition.get_beat_divisions() << " divisions, " << composition.get_steps_per_division()
        << " steps per division (" << shortest(ticks_per_second) << " ticks per second); aux time value "
        << composition.get_aux_time_value() << ", aux value " << composition.get_aux_value() << '\n';
    const float* colour = composition.get_background_colour();
    out << "  Background: " << shortest(colour[0]) << ' ' << shortest(colour[1]) << ' ' << shortest(colour[2]) << ' '
        << shortest(colour[3]) << '\n';
    out << "  Markers (" << composition.get_marker_count() << "):\n";
    for (int i = 0; i < composition.get_marker_count(); ++i) {
        const CompositionMarker* marker = composition.get_marker(i);
        out << "    " << marker->key << ' ' << quoted(marker->name) << ", value " << marker->value << '\n';
    }
    out << "  Layers (" << composition.get_layer_count() << "):\n";
    for (int i = 0; i < composition.get_layer_count(); ++i) {
        const LayerC* layer = composition.get_layer(i);
        if (!layer) continue;
        out << "    [" << i << "] " << quoted(layer->get_name()) << ", aux value " << layer->get_aux_value()
            << ", segments " << segments_text(layer->get_time_segments()) << '\n';
        // Each effect is indented under its layer, with its own flags, its own segments and then
        // its parameter groups.
        for (int e = 0; e < layer->get_effect_count(); ++e) {
            const EffectC* effect = layer->get_effect(e);
            if (!effect) continue;
            char flags[16];
            std::snprintf(flags, sizeof flags, "0x%x", effect->get_effect_flags());
            out << "      [" << e << "] " << or_empty(effect->get_class_name()) << ' '
                << quoted(or_empty(effect->get_name())) << ", flags " << flags << ", segments "
                << segments_text(effect->get_time_segments()) << '\n';
            print_groups(*effect, options, out);
        }
    }
}

// --csv is tied to --bands by needs(), so CLI11 refuses --csv given without it while parsing; --at
// collects every occurrence into the vector.
CLI::App* add_inspect_command(CLI::App& app, InspectOptions& options)
{
    CLI::App* command = app.add_subcommand("inspect", "Show what is inside a document");
    command->add_option("DOC", options.path, "the document (.dmo)")->required();
    command->add_flag("--json", options.json, "print one JSON object instead of the outline");
    command->add_flag("--chunks", options.chunks, "print the raw chunk tree");
    command->add_option("--at", options.at,
                        "also evaluate every parameter at this time: ticks, seconds with an s suffix, or a marker's "
                        "name (repeatable)");
    command->add_option(
        "--extract", options.extract_dir,
        "write every asset file (pictures, splines, 3D scenes) to this folder (the JSON then gives their paths)");
    CLI::Option* bands =
        command->add_flag("--bands", options.bands, "print the soundtrack's audio spectrum levels, one line per frame");
    command->add_flag("--csv", options.csv, "with --bands: print comma-separated values")->needs(bands);
    command->add_option("--bands-png", options.bands_png,
                        "draw the soundtrack's band levels into this PNG file (one strip per band, time across)");
    command->add_option("--timeline", options.timeline_png,
                        "draw the layers and effects where they are active, the markers and the soundtrack's band 0 "
                        "over time into this PNG file");
    command->add_option("--music", options.music,
                        "soundtrack for --bands and --timeline (default: the document's name with .mp3, else "
                        "t-101_obr09_democompo.mp3 beside the document)");
    command->add_flag("--marker-names", options.marker_names,
                      "print only the markers' names, each ended by a NUL byte (for shell completion)");
    return command;
}

int run_inspect(const InspectOptions& options, std::ostream& out, std::ostream& err)
{
    // A fresh registry holding every built-in class, for this call only.
    ClassRegistryC registry;
    register_all_classes(registry);
    return run_inspect(options, registry, out, err);
}

int run_inspect(const InspectOptions& options, ClassRegistryC& registry, std::ostream& out, std::ostream& err,
                AssetHandlers handlers)
{
    // The order of the checks decides which output a mix of flags gives: --chunks, then the bands,
    // then --timeline, then --marker-names, then the outline or the JSON.
    const Diagnostics diagnostics(err, "inspect");
    if (const std::string problem = input_file_problem(options.path); !problem.empty()) {
        diagnostics.say(problem);
        return kExitUnusable;
    }
    if (options.chunks) return run_chunks(options, out, diagnostics);
    if (options.bands || !options.bands_png.empty()) return run_bands(options, out, diagnostics);

    LoadMessages messages(diagnostics);
    Document document(registry, messages.sink());
    const int loaded = document.load(options.path);
    // The loader's messages are reported with the path whatever the result; a nonzero load gives
    // exit 1 and nothing on out.
    messages.report(options.path, document, loaded);
    if (loaded != 0) return kExitUnusable;
    if (!options.timeline_png.empty()) return run_timeline(options, document.get_composition(), diagnostics);
    if (options.marker_names) {
        const CompositionC& composition = document.get_composition();
        for (int i = 0; i < composition.get_marker_count(); ++i) {
            // Each name ends in a NUL byte, so a name holding spaces or newlines still reaches
            // shell completion whole.
            if (const CompositionMarker* marker = composition.get_marker(i)) out << marker->name << '\0';
        }
        return 0;
    }
    std::vector<int32_t> at;
    for (const std::string& text : options.at) {
        int32_t ticks = 0;
        // Each time is resolved against the composition (ticks, seconds or a marker's name); the
        // first bad one gives the usage exit before anything is extracted or printed.
        if (const std::string problem = resolve_time_argument("--at", text, document.get_composition(), false, ticks);
            !problem.empty()) {
            diagnostics.say(problem);
            return kExitUsage;
        }
        at.push_back(ticks);
    }
    // Extraction comes before printing so that the JSON can then carry the paths the files were
    // written to.
    if (!options.extract_dir.empty() && !extract_assets(document, options.extract_dir, handlers, err))
        return kExitUnusable;
    if (options.json) {
        nlohmann::json j = document_json(document, at, handlers);
        if (!options.extract_dir.empty()) add_extracted_paths(j, options.extract_dir, handlers);
        out << j.dump(2) << '\n';
    } else {
        print_outline(document, at, handlers, out);
    }
    return 0;
}

}  // namespace lumivera
