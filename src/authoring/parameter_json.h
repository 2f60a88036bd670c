#pragma once

#include "describe/entry_reference.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string_view>
#include <vector>

namespace lumivera {

class ControllerC;
class ParameterC;
class ParameterGroupBaseC;

// The JSON forms of parameter groups and parameters (the "groups" of an effect):
//   group:      {"name", "id", "flags", "parameters": [parameter]}
//   parameter:  {"name", "id", "type", "flags", "editor_value", ...the fields of its type...,
//                "controller", "at"}
//     int:      "value", "min", "max", "increment", "labels": [{"key", "text"}]
//     float:    "value", "min", "max", "increment"
//     vector2, vector3: "value", "min", "max" as arrays, "increment"
//     color:    "value" [r, g, b, a]
//     text:     "text"
//     file:     "file" (file index or null), "super_class_filter", "class_filter",
//               "time_offset", "time_scale"
//     link:     "links": [position of the target in its layer]
//   controller: {"type", "channels", "start_mode", "end_mode", "keys": [key]}
//     float key: {"time", "flags", "values", "ease_in", "ease_out", "tension", "continuity", "bias"}
//     file key:  {"time", "flags", "file", "time_offset", "time_scale"}
//   at:         [{"time", "value"}], for files [{"time", "file", "local_time"}]
nlohmann::json group_json(const ParameterGroupBaseC& group, const ParameterJsonOptions& options);
nlohmann::json parameter_json(const ParameterC& parameter, const ParameterJsonOptions& options);
nlohmann::json controller_json(const ControllerC& controller, const ParameterJsonOptions& options);

// The names of the parameter types in JSON ("int", "float", "vector2", "vector3", "color",
// "text", "file", "link"), and back (0 for an unknown name).
std::string_view parameter_type_name(int type);
int parameter_type_from_name(std::string_view name);

// One line per parameter for the outline: "name (type, id N, flags 0x..): value[, N keys]".
std::string parameter_outline(const ParameterC& parameter, const ParameterJsonOptions& options);

}  // namespace lumivera
