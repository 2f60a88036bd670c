/*
 * Adds the build subcommand and runs it. Every overload ends in the last run_build, which builds a
 * description into a fresh Document, reports its warnings, saves it and copies any soundtrack
 * beside it. The shorter overloads supply a Diagnostics labelled "build", the classes of
 * register_all_classes and the built-in asset handlers. Messages from the Document arrive as error
 * reports through its sink, while failures of the steps themselves are reported with say.
 */
#include "cli/build.h"

#include "platform/diagnostics.h"
#include "authoring/document_warnings.h"
#include "cli/description_file.h"
#include "cli/exit_codes.h"
#include "core/class_registry.h"
#include "core/result.h"
#include "plugins/builtin_asset_handlers.h"
#include "plugins/builtin_classes.h"
#include "timeline/document.h"

#include <CLI/CLI.hpp>

#include <ostream>

namespace lumivera {

CLI::App* add_build_command(CLI::App& app, BuildOptions& options)
{
    CLI::App* command = app.add_subcommand("build", "Write a document from a JSON description");
    command->add_option("DESC", options.description, "the description (the schema inspect --json prints)")->required();
    command->add_option("-o,--out,--output", options.output, "the document to write (.dmo)")->required();
    return command;
}

int run_build(const BuildOptions& options, std::ostream& err)
{
    return run_build(options, Diagnostics(err, "build"));
}

int run_build(const BuildOptions& options, const Diagnostics& diagnostics)
{
    ClassRegistryC registry;
    register_all_classes(registry);
    return run_build(options, registry, builtin_asset_handlers(), diagnostics);
}

int run_build(const BuildOptions& options, ClassRegistryC& registry, AssetHandlers handlers, std::ostream& err)
{
    return run_build(options, registry, std::move(handlers), Diagnostics(err, "build"));
}

int run_build(const BuildOptions& options, ClassRegistryC& registry, AssetHandlers handlers,
              const Diagnostics& diagnostics)
{
    // An empty output name is refused before any work, as a usage error rather than a failed save.
    if (options.output.empty()) {
        diagnostics.say("-o: an empty name; name the document to write (such as demo.dmo)");
        return kExitUsage;
    }
    // The sink captures diagnostics by reference; the Document lives only within this call, so the
    // reference stays valid.
    Document document(registry, [&diagnostics](std::string_view caption, std::string_view text) {
        diagnostics.report({Severity::kError, std::string(caption), std::string(text), {}});
    });
    std::filesystem::path soundtrack;
    // build_description_file sets soundtrack, and the copy below runs only when it is not empty.
    if (!build_description_file(options.description, document, handlers, diagnostics, soundtrack)) return kExitUnusable;
    // The clash is checked before saving, so a clash leaves the output untouched.
    if (const std::string clash = soundtrack_clash(soundtrack, options.output); !clash.empty()) {
        diagnostics.say(clash);
        return kExitUsage;
    }
    // Warnings are reported but do not stop the save.
    for (const std::string& warning : document_warnings(document, handlers))
        diagnostics.report({Severity::kWarning, {}, warning, {}});
    // A failed or interrupted save leaves nothing under the output's name.
    if (document.save(options.output) != kOk) {
        diagnostics.say(document.get_save_problem());
        return kExitUnusable;
    }
    std::string problem;
    // The copy runs only after a successful save. A failed copy exits as unusable but leaves the
    // saved document in place.
    if (!soundtrack.empty() && !copy_soundtrack(soundtrack, options.output, problem)) {
        diagnostics.say(problem);
        return kExitUnusable;
    }
    return kExitDone;
}

}  // namespace lumivera
