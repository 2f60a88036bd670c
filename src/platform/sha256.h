#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace lumivera {

// SHA-256 of bytes, fed in pieces: what names a document in a video's parts and a capture's
// record, so that parts of different documents are never joined.
class Sha256 {
public:
    Sha256();
    void add(std::span<const uint8_t> bytes);
    // The digest as 64 lowercase hex digits; the object is then spent.
    std::string hex();

private:
    void block(const uint8_t* data);

    std::array<uint32_t, 8> state_;
    std::array<uint8_t, 64> pending_{};
    size_t pending_size_ = 0;
    uint64_t length_ = 0;
};

// The file's digest, or empty with `error` when it cannot be read.
std::string sha256_of_file(const std::filesystem::path& path, std::string& error);

}  // namespace lumivera
