#pragma once

// Structural edits of a document image: a chunk met twice, a chunk missing, two chunks in the
// other order, a chunk grafted where it does not belong. The edit test applies each to every
// chunk of a set of documents; the document fuzzers mutate with them, since flipping bytes
// rarely makes a well-formed chunk appear twice.

#include "authoring/chunk_tree.h"
#include "docfile/chunk_reader.h"

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace lumivera::test {

struct EditableChunk {
    uint32_t id = 0;
    uint32_t version = 0;
    std::vector<uint8_t> fields;  // the data before the nested chunks
    std::vector<EditableChunk> children;
};

// A document image as a tree whose sizes are worked out again when it is written.
struct EditableDocument {
    std::vector<EditableChunk> chunks;
    std::vector<uint8_t> trailing;  // too few bytes for a chunk header, kept as they were
};

enum class ChunkEdit { kDuplicate, kDelete, kSwapWithNext };

// Where a chunk is: the indices down to its sibling list, then its index in that list.
struct ChunkSite {
    std::vector<size_t> parents;
    size_t index = 0;
};

namespace detail {

inline EditableChunk editable_chunk(std::span<const uint8_t> bytes, const ChunkNode& node)
{
    EditableChunk chunk{node.id, node.version, {}, {}};
    const uint64_t begin = std::min<uint64_t>(node.offset + 12, bytes.size());
    const uint64_t end = std::min<uint64_t>(begin + node.field_bytes, bytes.size());
    chunk.fields.assign(bytes.begin() + begin, bytes.begin() + end);
    for (const ChunkNode& child : node.children) chunk.children.push_back(editable_chunk(bytes, child));
    return chunk;
}

inline void put_word(std::vector<uint8_t>& out, uint32_t word)
{
    uint8_t bytes[4];
    std::memcpy(bytes, &word, sizeof word);
    out.insert(out.end(), bytes, bytes + 4);
}

inline void write_chunk(const EditableChunk& chunk, std::vector<uint8_t>& out)
{
    const size_t start = out.size();
    put_word(out, chunk.id);
    put_word(out, chunk.version);
    put_word(out, 0);
    out.insert(out.end(), chunk.fields.begin(), chunk.fields.end());
    for (const EditableChunk& child : chunk.children) write_chunk(child, out);
    const uint32_t size = uint32_t(out.size() - start);
    std::memcpy(out.data() + start + 8, &size, sizeof size);
}

inline void collect_sites(const std::vector<EditableChunk>& list, std::vector<size_t>& parents,
                          std::vector<ChunkSite>& sites)
{
    for (size_t i = 0; i < list.size(); ++i) {
        sites.push_back({parents, i});
        parents.push_back(i);
        collect_sites(list[i].children, parents, sites);
        parents.pop_back();
    }
}

}  // namespace detail

// False when `bytes` does not start with the document magic.
inline bool edit_document(std::span<const uint8_t> bytes, EditableDocument& out)
{
    const ChunkTree tree = parse_chunk_tree(bytes);
    if (!tree.magic_ok) return false;
    out = {};
    for (const ChunkNode& node : tree.chunks) out.chunks.push_back(detail::editable_chunk(bytes, node));
    if (tree.trailing_bytes > 0 && tree.trailing_bytes <= bytes.size())
        out.trailing.assign(bytes.end() - std::ptrdiff_t(tree.trailing_bytes), bytes.end());
    return true;
}

inline std::vector<uint8_t> write_document(const EditableDocument& document)
{
    std::vector<uint8_t> out(kDocumentMagic.begin(), kDocumentMagic.end());
    for (const EditableChunk& chunk : document.chunks) detail::write_chunk(chunk, out);
    out.insert(out.end(), document.trailing.begin(), document.trailing.end());
    return out;
}

// Every chunk of the document, parents before their children.
inline std::vector<ChunkSite> chunk_sites(const EditableDocument& document)
{
    std::vector<ChunkSite> sites;
    std::vector<size_t> parents;
    detail::collect_sites(document.chunks, parents, sites);
    return sites;
}

// The sibling list a site points into; null when the site is not in this document.
inline std::vector<EditableChunk>* sibling_list(EditableDocument& document, const ChunkSite& site)
{
    std::vector<EditableChunk>* list = &document.chunks;
    for (size_t index : site.parents) {
        if (index >= list->size()) return nullptr;
        list = &(*list)[index].children;
    }
    return site.index < list->size() ? list : nullptr;
}

// False when the edit does not apply (no next chunk to swap with, or no such site).
inline bool apply_edit(EditableDocument& document, const ChunkSite& site, ChunkEdit edit)
{
    std::vector<EditableChunk>* list = sibling_list(document, site);
    if (!list) return false;
    const auto at = list->begin() + std::ptrdiff_t(site.index);
    switch (edit) {
    case ChunkEdit::kDuplicate: {
        const EditableChunk copy = *at;
        list->insert(at + 1, copy);
        return true;
    }
    case ChunkEdit::kDelete: list->erase(at); return true;
    case ChunkEdit::kSwapWithNext:
        if (site.index + 1 >= list->size()) return false;
        std::swap(*at, *(at + 1));
        return true;
    }
    return false;
}

// Puts a copy of the chunk at `from` into the sibling list of `to`, before it.
inline bool graft_chunk(EditableDocument& document, const ChunkSite& from, const ChunkSite& to)
{
    std::vector<EditableChunk>* source = sibling_list(document, from);
    if (!source) return false;
    const EditableChunk copy = (*source)[from.index];
    std::vector<EditableChunk>* target = sibling_list(document, to);
    if (!target) return false;
    target->insert(target->begin() + std::ptrdiff_t(to.index), copy);
    return true;
}

}  // namespace lumivera::test
