#pragma once

#include "describe/asset_handler.h"

#include <nlohmann/json.hpp>

#include <filesystem>

namespace lumivera {

class CompositionC;
class Document;
class JsonPath;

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
