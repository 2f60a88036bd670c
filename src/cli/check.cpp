/*
 * Adds the check subcommand and runs it. A .json path is built as a description, any other path is
 * loaded as a document, and the resulting document's warnings are printed one per line. Load
 * messages pass through LoadMessages into a Diagnostics labelled "check". The short run_check
 * overload supplies every registered class and the built-in asset handlers.
 */
#include "cli/check.h"

#include "plugins/builtin_classes.h"
#include "platform/diagnostics.h"
#include "app/load_messages.h"
#include "cli/description_file.h"
#include "authoring/document_warnings.h"
#include "cli/exit_codes.h"
#include "cli/input_file.h"
#include "core/class_registry.h"
#include "timeline/document.h"

#include <CLI/CLI.hpp>

#include <ostream>

namespace lumivera {

namespace {

bool is_description(const std::string& path)
{
    // Only the last extension counts: "demo.Json" matches, and "demo.json.dmo" does not.
    std::string extension = std::filesystem::path(path).extension().string();
    // The cast to unsigned char keeps tolower defined for bytes above 127.
    for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".json";
}

}  // namespace

CLI::App* add_check_command(CLI::App& app, CheckOptions& options)
{
    CLI::App* command = app.add_subcommand(
        "check", "Say what in a document or description builds but shows nothing or less than meant");
    command->add_option("FILE", options.path, "a document (.dmo) or a JSON description (.json)")->required();
    return command;
}

int run_check(const CheckOptions& options, std::ostream& out, std::ostream& err)
{
    ClassRegistryC registry;
    register_all_classes(registry);
    return run_check(options, registry, builtin_asset_handlers(), out, err);
}

int run_check(const CheckOptions& options, ClassRegistryC& registry, AssetHandlers handlers, std::ostream& out,
              std::ostream& err)
{
    const Diagnostics diagnostics(err, "check");
    LoadMessages messages(diagnostics);
    Document document(registry, messages.sink());
    if (is_description(options.path)) {
        std::filesystem::path soundtrack;
        // The soundtrack is not used here; check neither saves nor copies anything.
        if (!build_description_file(options.path, document, handlers, diagnostics, soundtrack)) return kExitUnusable;
    } else {
        // A problem with the input file is reported before a load is tried.
        if (const std::string problem = input_file_problem(options.path); !problem.empty()) {
            diagnostics.say(problem);
            return kExitUnusable;
        }
        // messages.report receives the load result first, and any nonzero result then exits as
        // unusable.
        const int loaded = document.load(options.path);
        messages.report(options.path, document, loaded);
        if (loaded != 0) return kExitUnusable;
    }
    const std::vector<std::string> warnings = document_warnings(document, handlers);
    for (const std::string& warning : warnings) out << options.path << ": " << warning << '\n';
    if (warnings.empty()) out << options.path << ": no warnings\n";
    // Any warning also gives the unusable exit code, the same as a file that fails to load.
    return warnings.empty() ? kExitDone : kExitUnusable;
}

}  // namespace lumivera
