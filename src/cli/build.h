#pragma once

#include "app/builtin_classes.h"
#include "cli/assets.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace CLI {
class App;
}

namespace lumivera {

class ClassRegistryC;
class CompositionC;
class Document;
class JsonPath;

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
int run_build(const BuildOptions& options, ClassRegistryC& registry, AssetHandlers handlers, std::ostream& err);

// Fills an empty document from a description in the schema inspect --json prints. Objects are
// created through the document's class registry by class id or class name; fields left out keep
// the constructors' defaults. Throws BuildError naming the JSON path of what it refuses.
// Files of a class with an asset handler take their assets through it.
void build_document(const nlohmann::json& description, Document& document, AssetHandlers handlers,
                    const std::filesystem::path& base);

// Fills `composition`, empty, from a composition description (the "composition" of the schema):
// the top-level one, or one nested in a file entry of `document`. Effects are made by the
// document's class registry and file parameters refer to the document's file list.
void build_composition(const JsonPath& description, CompositionC& composition, const Document& document);

}  // namespace lumivera
