#pragma once

// libFuzzer's custom mutator for document inputs: besides its own byte-level mutations, a chunk
// is met twice, goes missing, swaps places with the next one or is grafted into another level.
// Byte flips almost never make a well-formed chunk appear twice, which is how loaders that free
// what they read once are found.

#include "support/chunk_edits.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

namespace lumivera::fuzz {

// Mutates the document that starts `prefix` bytes into `data` (the bytes before it, the frame
// time, are left to the byte-level mutations).
inline size_t mutate_document(uint8_t* data, size_t size, size_t max_size, unsigned seed, size_t prefix)
{
    std::minstd_rand random(seed);
    test::EditableDocument document;
    // Half of the time, and whenever the input is no document, libFuzzer's own mutations.
    if (random() % 2 == 0 || size < prefix || !test::edit_document({data + prefix, size - prefix}, document))
        return LLVMFuzzerMutate(data, size, max_size);
    const std::vector<test::ChunkSite> sites = test::chunk_sites(document);
    if (sites.empty()) return LLVMFuzzerMutate(data, size, max_size);
    const test::ChunkSite& site = sites[random() % sites.size()];
    bool edited = false;
    switch (random() % 4) {
    case 0: edited = test::apply_edit(document, site, test::ChunkEdit::kDuplicate); break;
    case 1: edited = test::apply_edit(document, site, test::ChunkEdit::kDelete); break;
    case 2: edited = test::apply_edit(document, site, test::ChunkEdit::kSwapWithNext); break;
    default: edited = test::graft_chunk(document, sites[random() % sites.size()], site); break;
    }
    if (!edited) return LLVMFuzzerMutate(data, size, max_size);
    const std::vector<uint8_t> bytes = test::write_document(document);
    if (prefix + bytes.size() > max_size) return LLVMFuzzerMutate(data, size, max_size);
    std::memcpy(data + prefix, bytes.data(), bytes.size());
    return prefix + bytes.size();
}

}  // namespace lumivera::fuzz
