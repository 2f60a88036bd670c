#pragma once

#include <nlohmann/json.hpp>

#include <iosfwd>
#include <string>

namespace lumivera {

// The two references generated from the class catalogue (authoring/class_catalogue.h).

// `lumivera classes [NAME]`: every class (or the one whose class name is `name`, any case) with
// its kind, class id and devices; an effect with its groups and parameters, one line each: type,
// default, range, step and what the value means; a file class with its entry fields. False when
// no class has that name; `problem` then says so and lists them.
bool print_classes(const nlohmann::json& catalogue, const std::string& name, std::ostream& out, std::string& problem);

// `lumivera schema`: a JSON Schema (draft 2020-12) of descriptions, which editors use to complete
// and check them: every class by name, an effect's groups and parameters by name with the fields
// of their type, times as ticks, seconds or beats. Values outside a parameter's range are left
// to `check`: a stored document may hold them.
nlohmann::json description_schema(const nlohmann::json& catalogue);

}  // namespace lumivera
