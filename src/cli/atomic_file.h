#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace lumivera {

// Writes a file so that its final name only ever holds a complete file: `write` fills a temporary
// file beside it (the same folder, so the rename stays on one file system), which is flushed to
// the disk and renamed over the final name. When `write` fails, the flush or the rename fails, or
// SIGINT or SIGTERM arrive meanwhile, the temporary file is removed and the final name is left as
// it was. `write` gets the temporary path and answers whether it succeeded; on failure `problem`
// says what went wrong (empty when `write` failed: it reports its own failures).
bool write_atomically(const std::filesystem::path& path, const std::function<bool(const std::string&)>& write,
                      std::string& problem);

}  // namespace lumivera
