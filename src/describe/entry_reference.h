#pragma once

#include "core/class_id.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace lumivera {

class FileHandleC;
class FileListC;
class ImportableC;
class JsonPath;

// References to file entries, both ways: a description names an entry by its position in the
// file list or by its name; inspect prints positions, as the document stores them.

// What the JSON of a document needs besides its objects: the file list that numbers the files,
// and the times at which every parameter is also evaluated ("at").
struct ParameterJsonOptions {
    const FileListC* files = nullptr;
    std::vector<int32_t> at;
};

// The position of `file` in the file list (or its own index without list); null for no file.
nlohmann::json file_index_json(const FileHandleC* file, const ParameterJsonOptions& options);

// The entry a reference in a description names: null for JSON null, a position in the file list,
// or the name of the one entry so named whose importable `of_kind` accepts (`kind` names those
// entries in the message when there is none or more than one).
FileHandleC* read_entry_reference(const JsonPath& j, const FileListC& files,
                                  const std::function<bool(const ImportableC&)>& of_kind, std::string_view kind);
// The same for entries of class `id`, called `class_name`.
FileHandleC* read_entry_reference(const JsonPath& j, const FileListC& files, ClassId id, std::string_view class_name);

}  // namespace lumivera
