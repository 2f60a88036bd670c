#pragma once

#include "describe/asset_handler.h"

#include <nlohmann/json.hpp>

namespace lumivera {

class ClassRegistryC;

// Every class of `registry` as descriptions use it, made by creating one object of each, so that
// the reference cannot drift from the code:
//   {"class_name", "also_named" (the descriptor's name, when it differs), "class_id", "kind": "effect" | "file" |
//   "device" | "other", "devices": [names
//    of the devices it needs], "fields": [the file-entry fields of its asset handler],
//    "groups": [a fresh effect's groups, in the form of inspect --json]}
// A file parameter also lists under "takes" the names of the file classes its filters take, and
// every parameter says under "meaning" what its value is (type, choices, filters, flags).
nlohmann::json class_catalogue(const ClassRegistryC& registry, AssetHandlers handlers);

}  // namespace lumivera
