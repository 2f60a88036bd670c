// libFuzzer target: a hostile document goes through everything `lumivera inspect --json --at`
// does with it, then through Document::save. Nothing here touches GL: objects are loaded and
// evaluated but never initialised, so no texture or context is made.

#include "cli/document_json.h"
#include "core/class_registry.h"
#include "docfile/document.h"
#include "fuzz_classes.h"
#include "timeline/composition.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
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

    document.save(files.saved);
    return 0;
}
