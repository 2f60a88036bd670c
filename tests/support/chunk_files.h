#pragma once

// Writes small chunk files for loader tests and opens them positioned inside their first chunk.

#include "docfile/chunk_reader.h"
#include "docfile/chunk_writer.h"

#include <functional>
#include <string>

namespace lumivera::test {

// A document holding one chunk `id` whose content `fill` writes.
inline bool write_single_chunk_file(const std::string& path, uint32_t id, uint32_t version,
                                    const std::function<void(ChunkWriterC&)>& fill)
{
    ChunkWriterC writer;
    if (writer.open(path.c_str(), kDocumentMagic) != kOk) return false;
    writer.begin_chunk(id, version);
    fill(writer);
    writer.end_chunk();
    writer.close();
    return writer.get_error() == kOk;
}

// Opens the file and enters its first chunk; false when either fails.
inline bool open_first_chunk(ChunkReaderC& reader, const std::string& path)
{
    return reader.open(path.c_str(), kDocumentMagic) == kOk && reader.open_chunk() == kOk;
}

}  // namespace lumivera::test
