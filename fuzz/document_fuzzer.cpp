// libFuzzer target: a hostile document goes through everything `lumivera inspect --json --at`
// does with it, then through Document::save, and what was saved must load back the same. Nothing here touches GL: objects are loaded and
// evaluated but never initialised, so no texture or context is made.

#include "cli/document_json.h"
#include "core/class_registry.h"
#include "docfile/document.h"
#include "fuzz_classes.h"
#include "timeline/composition.h"
#include "timeline/time_key.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// One pair of scratch files per process, so that parallel jobs never share one; /dev/shm keeps
// the write and the read off the disk.
class ScratchFiles {
public:
    ScratchFiles()
    {
        const std::string base = "/dev/shm/lumivera-fuzz-" + std::to_string(::getpid());
        input = base + ".dmo";
        saved = base + "-saved.dmo";
    }
    ~ScratchFiles()
    {
        std::remove(input.c_str());
        std::remove(saved.c_str());
    }
    std::string input;
    std::string saved;
};

bool write_file(const std::string& path, const uint8_t* data, size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool ok = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
}

// What a save may legitimately drop: links are stored as positions that nothing resolves on
// load and a save writes only resolved links; a file parameter without a file (its stored index
// named no entry) writes neither its filters nor its time mapping; a key's transient mark (the
// editor's selection) is never stored; a controller without keys may go unsaved, settings and
// all. Everything else must read back the same.
nlohmann::json without_unsaved_fields(nlohmann::json j)
{
    if (j.is_object()) {
        if (j.contains("type") && j["type"] == "link") {
            j.erase("links");
            j.erase("at");
        }
        if (j.contains("type") && j["type"] == "file" && j.contains("file") && j["file"].is_null()) {
            for (const char* key : {"super_class_filter", "class_filter", "time_offset", "time_scale", "at"})
                j.erase(key);
        }
        if (j.contains("controller") && j["controller"].is_object() && j["controller"].contains("keys") &&
            j["controller"]["keys"].empty())
            j.erase("controller");
        if (j.contains("time") && j.contains("flags") && j["flags"].is_number_integer())
            j["flags"] = j["flags"].get<int32_t>() & ~lumivera::key_flags::kTransientMark;
        for (auto& [key, value] : j.items()) value = without_unsaved_fields(std::move(value));
    } else if (j.is_array()) {
        for (auto& value : j) value = without_unsaved_fields(std::move(value));
    }
    return j;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static lumivera::ClassRegistryC* registry = [] {
        auto* r = new lumivera::ClassRegistryC();
        lumivera::fuzz::register_fuzz_classes(*r);
        return r;
    }();
    static ScratchFiles files;
    if (!write_file(files.input, data, size)) return 0;

    lumivera::Document document(*registry, [](std::string_view, std::string_view) {});
    if (document.load(files.input) != 0) return 0;

    // Every parameter at times around the edges of the timeline and of the tick range.
    const int32_t length = document.get_composition().get_length();
    const std::vector<int32_t> at = {INT32_MIN, -1, 0, 1, 255, length / 2, length, length + 1, INT32_MAX};
    const nlohmann::json outline = lumivera::document_json(document, at);
    // The text form must stay printable whatever the document holds.
    (void)outline.dump();

    // What was loaded must survive a save: the saved document loads and reads back the same.
    if (document.save(files.saved) != 0) return 0;
    lumivera::Document reloaded(*registry, [](std::string_view, std::string_view) {});
    const int reload = reloaded.load(files.saved);
    if (reload != 0) {
        std::fprintf(stderr, "the saved document does not load (result %d):\n%s", reload,
                     reloaded.get_failure_report().c_str());
        std::abort();
    }
    const nlohmann::json before = without_unsaved_fields(outline);
    const nlohmann::json again = without_unsaved_fields(lumivera::document_json(reloaded, at));
    if (again != before) {
        std::fprintf(stderr, "the saved document reads back differently:\nloaded: %s\nsaved:  %s\n",
                     before.dump().c_str(), again.dump().c_str());
        std::abort();
    }
    return 0;
}
