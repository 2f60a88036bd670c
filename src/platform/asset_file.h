#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace lumivera {

// Files the commands read as assets (descriptions, pictures, spline text, 3D files, soundtracks)
// come from people we do not know. Only a regular file of a bounded size is read: a folder fails
// to read part-way, a device such as /dev/zero never ends, a FIFO blocks, and a huge file would
// take all the memory.
inline constexpr uint64_t kMiB = uint64_t(1) << 20;
inline constexpr uint64_t kMaxDescriptionFileBytes = 64 * kMiB;
inline constexpr uint64_t kMaxTextAssetFileBytes = 16 * kMiB;
inline constexpr uint64_t kMaxPictureFileBytes = 256 * kMiB;
// 3D files read whole by the converter, which needs several times their size.
inline constexpr uint64_t kMaxModelFileBytes = 512 * kMiB;
// Stored scenes and soundtracks are read piece by piece.
inline constexpr uint64_t kMaxStreamedFileBytes = 4096 * kMiB;

// Checks that `path` names a regular file (symbolic links followed) of at most `max_bytes`, for
// callers whose library opens the file itself; answers its size. False with `error` ("PATH: ...")
// otherwise.
bool check_asset_file(const std::filesystem::path& path, uint64_t max_bytes, uint64_t& size, std::string& error);

// Reads the whole of such a file. A FIFO is never waited on, and a file that grows while it is
// read is refused beyond `max_bytes`.
bool read_asset_file(const std::filesystem::path& path, uint64_t max_bytes, std::vector<uint8_t>& bytes,
                     std::string& error);
bool read_asset_file(const std::filesystem::path& path, uint64_t max_bytes, std::string& text, std::string& error);

// What a file of this st_mode is when it is not a regular one ("a folder", "a FIFO", "a device",
// "a socket"), for messages.
const char* file_kind(unsigned mode);

}  // namespace lumivera
