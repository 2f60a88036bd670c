#pragma once

#include "core/class_id.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace CLI {
class App;
}

namespace lumivera {

class ClassRegistryC;
class Document;
class ImportableC;
class JsonPath;

struct BuildOptions {
    std::string description;  // the JSON description
    std::string output;       // the document to write
};

// Brings an importable's asset into the document from its file entry (a picture reads its PNG,
// for instance). `fields` are the entry fields it reads besides the common ones; `import` throws
// BuildError (JsonPath::fail) when the asset cannot be read. Paths are relative to `base`, the
// folder of the description.
struct AssetImporter {
    ClassId class_id;
    std::vector<std::string_view> fields;
    std::function<void(ImportableC& importable, const JsonPath& entry, const std::filesystem::path& base)> import;
};

// The importers of the classes compiled into the program.
std::vector<AssetImporter> builtin_asset_importers();

// Adds the `build DESC.json -o DOC.dmo` subcommand, filling `options`.
CLI::App* add_build_command(CLI::App& app, BuildOptions& options);

// Writes the document the description asks for. A refused description or a failed write prints
// one line to `err`; returns the exit code, 0 or 1. The classes are those of
// register_all_classes, the importers those of builtin_asset_importers.
int run_build(const BuildOptions& options, std::ostream& err);
int run_build(const BuildOptions& options, ClassRegistryC& registry, const std::vector<AssetImporter>& importers,
              std::ostream& err);

// Fills an empty document from a description in the schema inspect --json prints. Objects are
// created through the document's class registry by class id or class name; fields left out keep
// the constructors' defaults. Throws BuildError naming the JSON path of what it refuses.
void build_document(const nlohmann::json& description, Document& document,
                    const std::vector<AssetImporter>& importers, const std::filesystem::path& base);

}  // namespace lumivera
