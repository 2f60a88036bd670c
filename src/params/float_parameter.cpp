/*
 * Saves and loads a float parameter as a common chunk followed by a number chunk, and copies its
 * number state from another float parameter. Loading skips chunks it does not know and chunks
 * newer than it supports.
 */
#include "params/float_parameter.h"

#include "docfile/chunk_reader.h"
#include "docfile/chunk_writer.h"

namespace lumivera {

namespace {
constexpr uint32_t kFloatValueChunk = 0x3000;
}

// A float parameter is always animatable, whatever the caller says.
FloatParameterC::FloatParameterC(ParameterGroupC* parent, std::string_view name, float value, int32_t id,
                                 uint32_t style, bool, float min, float max, float increment)
    : NumberParameterC<float>(parent, name, value, id, style, true, min, max, increment)
{
}

void FloatParameterC::copy_value(const ParameterC& other, bool)
{
    // The static_cast assumes `other` is a FloatParameterC.
    copy_number(static_cast<const FloatParameterC&>(other));
}

int FloatParameterC::save(ChunkWriterC& writer)
{
    save_common(writer, true);
    save_number(writer, kFloatValueChunk);
    // Only the writer's final error state is reported, after both chunks have been written.
    return writer.get_error();
}

int FloatParameterC::load(ChunkReaderC& reader)
{
    return end_as_ok(for_each_chunk(reader, [&](uint32_t id, uint32_t version) -> int {
        // Newer chunk versions and unknown ids return kOk, so the walk carries on past them.
        if (version > kMaxChunkVersion) return kOk;
        if (id == kCommonChunk) return read_common(reader, true);
        if (id == kFloatValueChunk) return read_number(reader);
        return kOk;
    }));
}

}  // namespace lumivera
