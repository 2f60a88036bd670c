/*
 * Parses a document image into a tree of chunks and renders that tree as indented text or as JSON.
 * Each chunk is a header of three 32-bit words (id, version, size) followed by its data.
 * parse_chunk_tree checks the magic and then walks the top-level chunks back to back. For each
 * chunk, parse_node reads the header and, unless the chunk is truncated or too deep,
 * parse_children looks for the earliest offset in the data from which tiles finds an exact run of
 * chunks. format_node and node_json only recurse over the finished tree and never read the bytes
 * again.
 */
#include "authoring/chunk_tree.h"

#include "docfile/chunk_reader.h"

#include <cstdio>
#include <cstring>

namespace lumivera {

namespace {

// Id, version and size words; the size counts this header too, so a chunk holding no data has size
// 12.
constexpr uint64_t kHeaderSize = 12;
// Deeper nesting than any document has; keeps a crafted file from recursing without end.
constexpr int kMaxDepth = 64;
// How far into a chunk's data its nested chunks may start.
constexpr uint64_t kMaxFieldBytes = 4096;

// Copies four bytes at offset in the machine's byte order; memcpy avoids an unaligned load. Every
// caller has already made sure that a whole header fits at the offset.
uint32_t word_at(std::span<const uint8_t> bytes, uint64_t offset)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// Whether [begin, end) is exactly a sequence of chunks with sizes of at least a header.
bool tiles(std::span<const uint8_t> bytes, uint64_t begin, uint64_t end)
{
    // An empty range counts as no nesting, so an empty tail is never taken as a run of chunks.
    if (begin == end) return false;
    uint64_t position = begin;
    while (position < end) {
        if (end - position < kHeaderSize) return false;
        const uint32_t size = word_at(bytes, position + 8);
        // A size below a header could not advance past its own header, and a size beyond end would
        // not close exactly at end. Example: a 30-byte range holding sizes 12 then 18 tiles, while
        // sizes 12 then 20 fail on the second chunk.
        if (size < kHeaderSize || size > end - position) return false;
        position += size;
    }
    return true;
}

void parse_children(std::span<const uint8_t> bytes, ChunkNode& node, uint64_t begin, uint64_t end, int depth);

ChunkNode parse_node(std::span<const uint8_t> bytes, uint64_t offset, int depth)
{
    ChunkNode node;
    node.offset = offset;
    node.id = word_at(bytes, offset);
    node.version = word_at(bytes, offset + 4);
    node.size = word_at(bytes, offset + 8);
    const uint64_t begin = offset + kHeaderSize;
    uint64_t end = offset + node.size;
    if (end > bytes.size()) {
        node.truncated = true;
        end = bytes.size();
    }
    // field_bytes is the whole data for now; parse_children narrows it when it finds nested
    // chunks. A stored size below 12 gives 0.
    node.field_bytes = end > begin ? end - begin : 0;
    // A truncated chunk gets no children, and a chunk at kMaxDepth keeps all of its data as
    // fields.
    if (!node.truncated && depth < kMaxDepth) parse_children(bytes, node, begin, end, depth + 1);
    return node;
}

void parse_children(std::span<const uint8_t> bytes, ChunkNode& node, uint64_t begin, uint64_t end, int depth)
{
    // Data shorter than a header cannot hold a nested chunk.
    if (end - begin < kHeaderSize) return;
    // Starts are tried up to kMaxFieldBytes into the data, and never so late that no header fits.
    // Example: data from 100 to 140 tries starts 100 through 128.
    const uint64_t last_start = std::min(end - kHeaderSize, begin + kMaxFieldBytes);
    // The first start that tiles wins, so the fields are as short as they can be. tiles walks the
    // whole tail again for each start.
    for (uint64_t start = begin; start <= last_start; ++start) {
        if (!tiles(bytes, start, end)) continue;
        node.field_bytes = start - begin;
        // Stepping by the stored size needs no checks here, because tiles has just shown that
        // every size fits and that the run lands exactly on end.
        for (uint64_t position = start; position < end; position += word_at(bytes, position + 8))
            node.children.push_back(parse_node(bytes, position, depth));
        return;
    }
}

void format_node(const ChunkNode& node, int depth, std::string& out)
{
    char line[160];
    // %*s with a width of depth * 2 writes the indent as spaces. Example: depth 1 and id 0x12 give
    // "  0x0012 v0x...". snprintf cuts a line longer than the buffer.
    std::snprintf(line, sizeof line, "%*s0x%04x v0x%x size %u at %llu", depth * 2, "", node.id, node.version, node.size,
                  static_cast<unsigned long long>(node.offset));
    out += line;
    if (node.field_bytes > 0) out += ", " + std::to_string(node.field_bytes) + " field bytes";
    if (node.truncated) out += ", truncated by the end of the file";
    out += '\n';
    for (const ChunkNode& child : node.children) format_node(child, depth + 1, out);
}

nlohmann::json node_json(const ChunkNode& node)
{
    nlohmann::json children = nlohmann::json::array();
    for (const ChunkNode& child : node.children) children.push_back(node_json(child));
    return {{"id", node.id},         {"version", node.version},         {"size", node.size},
            {"offset", node.offset}, {"field_bytes", node.field_bytes}, {"truncated", node.truncated},
            {"children", children}};
}

}  // namespace

ChunkTree parse_chunk_tree(std::span<const uint8_t> bytes)
{
    ChunkTree tree;
    const uint64_t magic_size = kDocumentMagic.size();
    // Without the magic, the tree keeps only magic_ok as false and no chunks.
    tree.magic_ok = bytes.size() >= magic_size && std::memcmp(bytes.data(), kDocumentMagic.data(), magic_size) == 0;
    if (!tree.magic_ok) return tree;
    uint64_t position = magic_size;
    while (bytes.size() - position >= kHeaderSize) {
        ChunkNode node = parse_node(bytes, position, 0);
        // A truncated chunk, or one whose size is too small to move forward, is still recorded,
        // but it ends the walk.
        const bool stop = node.truncated || node.size < kHeaderSize;
        // A size below a header consumes the rest of the image, so trailing_bytes then comes out
        // as 0.
        position += node.size < kHeaderSize ? bytes.size() - position : node.size;
        tree.chunks.push_back(std::move(node));
        if (stop) break;
    }
    // Example: 5 bytes left after the last whole chunk end the loop, and they are reported as 5
    // trailing bytes.
    tree.trailing_bytes = position < bytes.size() ? bytes.size() - position : 0;
    return tree;
}

std::string format_chunk_tree(const ChunkTree& tree)
{
    // A failed magic check reports only that, and no chunks.
    if (!tree.magic_ok) return "not a Lumivera document (wrong magic)\n";
    std::string out;
    for (const ChunkNode& node : tree.chunks) format_node(node, 0, out);
    if (tree.trailing_bytes > 0) out += std::to_string(tree.trailing_bytes) + " trailing bytes\n";
    return out;
}

nlohmann::json chunk_tree_json(const ChunkTree& tree)
{
    nlohmann::json chunks = nlohmann::json::array();
    for (const ChunkNode& node : tree.chunks) chunks.push_back(node_json(node));
    return {{"magic_ok", tree.magic_ok}, {"chunks", chunks}, {"trailing_bytes", tree.trailing_bytes}};
}

}  // namespace lumivera
