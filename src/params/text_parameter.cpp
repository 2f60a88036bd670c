/*
 * Holds a plain text value for a parameter and moves it in and out of document chunks. save writes
 * the common chunk, then one text chunk cut to kMaxTextLength. load walks the chunks, skipping any
 * version newer than kMaxChunkVersion, and takes the common and text chunks it knows.
 */
#include "params/text_parameter.h"

#include "docfile/chunk_reader.h"
#include "docfile/chunk_writer.h"

#include <cstring>

namespace lumivera {

namespace {
constexpr uint32_t kTextChunk = 0x7000;
// One more than the longest text save writes; load passes this size to read_string.
constexpr size_t kTextBuffer = kMaxTextLength + 1;
}  // namespace

TextParameterC::TextParameterC(ParameterGroupC* parent, std::string_view name, std::string_view text, int32_t id,
                               uint32_t style)
    : ParameterC(parent, name, id, style), text_(text)
{
}

void TextParameterC::copy_value(const ParameterC& other, bool)
{
    // The caller must pass another TextParameterC, since the cast is not checked.
    text_ = static_cast<const TextParameterC&>(other).text_;
}

int TextParameterC::set_text(int32_t, std::string_view text)
{
    text_ = text;
    return notify_changed(this);
}

const char* TextParameterC::get_text(int32_t, char* buffer, size_t size) const
{
    if (buffer) {
        // Bounded by `size`: with text "abc" and size 2, n is 2, so "ab" is copied with no
        // terminator; with size 5, "abc" is followed by two zeros.
        const size_t n = strnlen(text_.c_str(), size);
        std::memcpy(buffer, text_.data(), n);
        if (n < size) std::memset(buffer + n, 0, size - n);
    }
    return text_.c_str();
}

int TextParameterC::save(ChunkWriterC& writer)
{
    save_common(writer, false);
    writer.begin_chunk(kTextChunk, kMaxChunkVersion);
    writer.write_string_cut(text_, kMaxTextLength);
    writer.end_chunk();
    return writer.get_error();
}

int TextParameterC::load(ChunkReaderC& reader)
{
    return end_as_ok(for_each_chunk(reader, [&](uint32_t id, uint32_t version) -> int {
        if (version > kMaxChunkVersion) return kOk;
        if (id == kCommonChunk) return read_common(reader, false);
        if (id == kTextChunk) return reader.read_string(text_, kTextBuffer);
        return kOk;
    }));
}

}  // namespace lumivera
