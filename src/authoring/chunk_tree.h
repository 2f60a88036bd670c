#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace lumivera {

// One chunk of a document as stored, with the chunks nested in its data.
struct ChunkNode {
    uint32_t id = 0;
    uint32_t version = 0;
    uint32_t size = 0;         // as stored, header included
    uint64_t offset = 0;       // of the header in the file
    uint64_t field_bytes = 0;  // data before the nested chunks (all of it when none)
    bool truncated = false;    // the stored size runs past the end of the file
    std::vector<ChunkNode> children;
};

struct ChunkTree {
    bool magic_ok = false;
    std::vector<ChunkNode> chunks;
    uint64_t trailing_bytes = 0;  // after the last whole top-level chunk, too few for a header
};

// The raw chunk tree of a document image. The format does not say which data holds nested
// chunks, so a chunk's data counts as nesting when some tail of it is exactly a sequence of
// well-formed chunks; the bytes before that tail are the chunk's own fields.
ChunkTree parse_chunk_tree(std::span<const uint8_t> bytes);

// One line per chunk, indented by nesting: id, version, size, offset and field bytes.
std::string format_chunk_tree(const ChunkTree& tree);
nlohmann::json chunk_tree_json(const ChunkTree& tree);

}  // namespace lumivera
