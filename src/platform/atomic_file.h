#pragma once

#include <filesystem>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace lumivera {

// Files we write replace only a regular file or take a new name: never a device node, a FIFO, a
// folder or a socket, which a rename would put the file in place of (as root, -o /dev/null would
// replace the system's own). Answers why `path` (links followed) may not be replaced, as "a FIFO,
// not a regular file; nothing is written over it" or the system's reason it cannot be examined,
// or empty when it is free or a regular file.
std::string refusal_to_replace(const std::filesystem::path& path);

// The name to write `path` to: itself, or the file a symbolic link leads to, so that the link
// still leads to it. Empty with `problem` ("PATH: a FIFO, ...") when it may not be replaced.
std::filesystem::path writable_target(const std::filesystem::path& path, std::string& problem);

// Makes an empty hidden file beside `target` (.NAME.tmp-XXXXXX, in the same folder so that the
// final rename stays on one file system), with the permissions of the regular file it will
// replace, or else those of any new file. Answers its name, or empty with `problem`.
std::string create_temporary_beside(const std::filesystem::path& target, std::string& problem);

// Renames a finished temporary file to `target`, checked once more to be a regular file or free.
// False with `problem` otherwise; the temporary file is then the caller's to remove.
bool replace_with_temporary(const std::string& temporary, const std::filesystem::path& target, std::string& problem);

// Writes a file so that its final name only ever holds a complete file: `write` fills a temporary
// file beside it, which is flushed to the disk and renamed over the final name. When the target
// may not be written, `write` fails, the flush or the rename fails, or SIGINT or SIGTERM arrive
// meanwhile, the temporary file is removed and the final name is left as it was. `write` gets
// the temporary path and answers whether it succeeded; on failure `problem` says what went wrong
// and names the file (empty when `write` failed: it reports its own failures).
bool write_atomically(const std::filesystem::path& path, const std::function<bool(const std::string&)>& write,
                      std::string& problem);

// The same for `bytes` already in memory, with the temporary name given, for a writer called
// once per frame: plain system calls, no allocation. A leftover file of that name makes way; on
// failure the temporary file is removed and `problem` is the system's reason ("No space left on
// device") or why `path` may not be replaced. Signals are the caller's to handle.
bool write_bytes_atomically(const std::string& path, const std::string& temporary, std::span<const uint8_t> bytes,
                            std::string& problem);

}  // namespace lumivera
