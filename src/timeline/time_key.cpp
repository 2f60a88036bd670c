/*
 * Reads and writes one key's time and flags in a versioned form, and copies both fields between
 * keys for edits and undo.
 */
#include "timeline/time_key.h"

#include "docfile/chunk_reader.h"
#include "docfile/chunk_writer.h"

#include <array>

namespace lumivera {

void TimeKeyC::copy(EditableObjectC* other)
{
    if (auto* key = dynamic_cast<TimeKeyC*>(other)) {
        time_ = key->time_;
        key_flags_ = key->key_flags_;
    }
}

int TimeKeyC::save(ChunkWriterC& writer)
{
    writer.write_value(kSaveVersion);
    writer.write_value(time_);
    // The cast keeps the low eight bits, so flags above 0xFF are not stored.
    writer.write_value(static_cast<uint8_t>(key_flags_ & ~key_flags::kTransientMark));
    return writer.get_error();
}

int TimeKeyC::load(ChunkReaderC& reader)
{
    uint8_t version = 0;
    if (int r = reader.read_value(version); r != kOk) return r;
    if (version == 1) {
        // The first form carried a list of values that keys no longer have.
        uint8_t count = 0;
        if (int r = reader.read_value(count); r != kOk) return r;
        if (!reader.check_count(count, 4, "Load Key: stored value count exceeds the chunk.")) return reader.get_error();
        // A count byte allows at most 255 values of four bytes, the size of this buffer.
        std::array<uint8_t, 255 * 4> skipped;
        if (int r = reader.read(skipped.data(), size_t(count) * 4); r != kOk) return r;
    } else if (version != 2) {
        return kOk;
    }
    int32_t time = 0;
    uint8_t flags = 0;
    if (int r = reader.read_value(time); r != kOk) return r;
    if (int r = reader.read_value(flags); r != kOk) return r;
    // Both fields change only once both reads succeed, so a short read leaves the key as it was.
    time_ = time;
    key_flags_ = flags;
    return kOk;
}

}  // namespace lumivera
