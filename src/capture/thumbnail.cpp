#include "capture/thumbnail.h"

#include "capture/child_process.h"

#include <system_error>
#include <vector>

namespace lumivera {

namespace fs = std::filesystem;

bool write_thumbnail(const fs::path& document, const fs::path& png, const std::string& size, int32_t ticks,
                     const fs::path& log, std::string& error)
{
    // The frame is rendered into a folder of its own beside the thumbnail, then renamed into place:
    // the thumbnail's name only ever holds a whole picture.
    const fs::path folder = png.parent_path() / ("." + png.filename().string() + ".frame");
    std::error_code failed;
    fs::remove_all(folder, failed);
    std::vector<std::string> argv = {own_executable().string(), "render",  document.string(), "--at",
                                     std::to_string(ticks),     "--out", folder.string()};
    if (!size.empty()) argv.insert(argv.end(), {"--size", size});
    const ChildResult result = run_child(argv, log);
    const fs::path frame = folder / "frame_000000.png";
    bool done = result.code == 0;
    if (!done) error = "the thumbnail's render failed (exit " + std::to_string(result.code) + ")";
    if (done) fs::rename(frame, png, failed);
    if (done && failed) {
        error = "cannot write " + png.string() + ": " + failed.message();
        done = false;
    }
    fs::remove_all(folder, failed);
    return done;
}

}  // namespace lumivera
