#pragma once

#include "docfile/chunk_reader.h"

#include <string_view>

namespace lumivera {

// Puts the reader into read error 5 with `message` for data that cannot be taken as stored
// (a count beyond what the format allows); answers the reader's state.
inline int refuse_stored_data(ChunkReaderC& reader, std::string_view message)
{
    // No item of that size fits in any chunk, so the check fails and records the message.
    reader.check_count(1, UINT64_MAX, message);
    return reader.get_error();
}

}  // namespace lumivera
