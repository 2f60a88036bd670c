/*
 * Turns file entries into the JSON a description uses and reads them back. Output gives an entry's
 * position in the list. Input accepts either a position or a name that exactly one entry carries,
 * among the entries a predicate accepts. The class-id overload builds that predicate from a class
 * comparison.
 */
#include "describe/entry_reference.h"

#include "describe/json_path.h"
#include "docfile/chunk_writer.h"
#include "timeline/file_handle.h"
#include "timeline/file_list.h"
#include "timeline/importable.h"

#include <string>

namespace lumivera {

nlohmann::json file_index_json(const FileHandleC* file, const ParameterJsonOptions& options)
{
    if (!file) return nullptr;
    // With a list, the position comes from scanning it, so a file absent from the list prints as
    // null rather than as its own index.
    if (options.files) {
        for (int i = 0; i < options.files->get_file_count(); ++i)
            if (options.files->get_file(i) == file) return i;
        return nullptr;
    }
    return file->get_index();
}

FileHandleC* read_entry_reference(const JsonPath& j, const FileListC& files,
                                  const std::function<bool(const ImportableC&)>& of_kind, std::string_view kind)
{
    if (j.is_null()) return nullptr;
    if (j.value().is_string()) {
        // The name goes through as_text, so it is Latin-1 and length-limited; an entry without a
        // file name matches only an empty name.
        const std::string name = j.as_text(kMaxTextLength);
        FileHandleC* found = nullptr;
        int count = 0;
        for (int i = 0; i < files.get_file_count(); ++i) {
            FileHandleC* file = files.get_file(i);
            const ImportableC* importable = file ? file->get_importable() : nullptr;
            // Empty slots, entries without an importable and entries the predicate refuses never
            // count toward a match.
            if (!importable || !of_kind(*importable)) continue;
            const char* file_name = importable->get_file_name();
            if (name != (file_name ? file_name : "")) continue;
            found = file;
            ++count;
        }
        // fail throws, so both a missing and an ambiguous name stop here; two matches give a
        // message like "2 ... entries are named so".
        if (count == 0) j.fail("no " + std::string(kind) + " entry is named so");
        if (count > 1) j.fail(std::to_string(count) + " " + std::string(kind) + " entries are named so");
        return found;
    }
    // Anything other than null or a string must be a 32-bit integer; a position for which get_file
    // gives null is refused.
    const int32_t index = j.as_int32();
    FileHandleC* file = files.get_file(index);
    if (!file) j.fail("no file entry " + std::to_string(index));
    return file;
}

FileHandleC* read_entry_reference(const JsonPath& j, const FileListC& files, ClassId id, std::string_view class_name)
{
    // Messages name the kind as the class name in double quotes.
    return read_entry_reference(
        j, files, [id](const ImportableC& importable) { return importable.get_class_id() == id; },
        "\"" + std::string(class_name) + "\"");
}

}  // namespace lumivera
