#pragma once

// The engine the command runs: its readers come with the command.
#include "authoring/document_build.h"
#include "cli/assets.h"
#include "plugins/builtin_classes.h"

#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace CLI {
class App;
}

namespace lumivera {

class Diagnostics;

class ClassRegistryC;

struct BuildOptions {
    std::string description;  // the JSON description
    std::string output;       // the document to write
};

// Adds the `build DESC.json -o DOC.dmo` subcommand (-o, --out or --output), filling `options`.
CLI::App* add_build_command(CLI::App& app, BuildOptions& options);

// Writes the document the description asks for. A refused description or a failed write prints
// one line to `err`; returns the exit code (exit_codes.h). The classes are those of
// register_all_classes, the asset handlers those of builtin_asset_handlers.
int run_build(const BuildOptions& options, std::ostream& err);
int run_build(const BuildOptions& options, const Diagnostics& diagnostics);
int run_build(const BuildOptions& options, ClassRegistryC& registry, AssetHandlers handlers, std::ostream& err);
int run_build(const BuildOptions& options, ClassRegistryC& registry, AssetHandlers handlers,
              const Diagnostics& diagnostics);

}  // namespace lumivera
