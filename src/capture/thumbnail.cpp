#include "capture/thumbnail.h"

#include "capture/child_process.h"

#include <vector>

namespace lumivera {

namespace fs = std::filesystem;

bool write_thumbnail(const fs::path& document, const fs::path& png, const fs::path& log, std::string& error)
{
    // The command writes its picture whole or not at all.
    const std::vector<std::string> argv = {own_executable().string(), "thumbnail", document.string(), png.string()};
    const ChildResult result = run_child(argv, log);
    if (result.code != 0) error = "the thumbnail failed (exit " + std::to_string(result.code) + ")";
    return result.code == 0;
}

}  // namespace lumivera
