/*
 * Keeps one spline as a knot list and moves it between a spline text file read by import_file, the
 * document chunks written by save and read by load, and the span handed out by get_knots. load
 * clears the knots before reading, while import_file appends to whatever is already held, so
 * importing twice doubles the list. descriptor() builds the registration record once, and create()
 * makes the instances.
 */
#include "plugins/spline/spline_importer.h"

#include "core/result.h"
#include "docfile/chunk_reader.h"
#include "docfile/chunk_writer.h"
#include "plugins/spline/spline_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace lumivera {

const ClassDescriptorC& SplineImporterC::descriptor()
{
    // Built on the first call and kept for the program's life, so every caller gets the same
    // descriptor.
    static const SimpleClassDescriptor<SplineImporterC> instance({
        .kind = ClassDescriptorC::kImporter,
        .class_id = kClassId,
        .super_class_id = super_class::kGeometryImportable,
        .name = kRegisteredName,
        .description = "Importer for SplineS",
        .extension = "spline",
        .required_device = class_ids::kGlDeviceDriver,
        .help_file = "res://Splinehelp.html",
    });
    return instance;
}

ObjectC* SplineImporterC::create()
{
    // Gives null rather than throwing when memory runs out.
    return new (std::nothrow) SplineImporterC();
}

void SplineImporterC::restore(EditableObjectC* other)
{
    // Only the file name is taken over and the knots stay as they are; restoring from itself does
    // nothing.
    if (auto* source = dynamic_cast<SplineImporterC*>(other); source && source != this) file_name_ = source->file_name_;
}

int SplineImporterC::save(ChunkWriterC& writer)
{
    writer.begin_chunk(kNameChunk, kChunkVersion);
    // The name is cut to 255 characters, and load reads it back with a limit of 256.
    writer.write_string_cut(file_name_, 255);
    writer.end_chunk();
    writer.begin_chunk(kKnotsChunk, kChunkVersion);
    writer.write_value(int32_t(knots_.size()));
    // The knots go out as raw bytes after their count, 36 per knot: 10 knots make 360 bytes.
    writer.write(knots_.data(), knots_.size() * sizeof(SplineKnot));
    writer.end_chunk();
    return writer.get_error();
}

int SplineImporterC::load(ChunkReaderC& reader)
{
    // Loading again replaces the knots rather than adding to them.
    knots_.clear();
    return for_each_chunk(reader, [&](uint32_t id, uint32_t version) -> int {
        // A chunk of another version is skipped without an error, so loading goes on with the next
        // chunk.
        if (version != kChunkVersion) return kOk;
        if (id == kNameChunk) return reader.read_string(file_name_, 256);
        if (id == kKnotsChunk) return load_knots(reader);
        return kOk;
    });
}

int SplineImporterC::load_knots(ChunkReaderC& reader)
{
    int32_t count = 0;
    if (const int read = reader.read_value(count); read != kOk) return read;
    // A negative count reads as a huge one, which no chunk can hold.
    if (!reader.check_count(uint32_t(count), sizeof(SplineKnot), "Load Spline: knot count exceeds the chunk."))
        return reader.get_error();
    // Going through uint32_t keeps the count exactly as check_count saw it.
    knots_.resize(size_t(uint32_t(count)));
    return reader.read(knots_.data(), knots_.size() * sizeof(SplineKnot));
}

bool SplineImporterC::import_file(const char* source)
{
    // A null source opens the empty name, which fails and is reported like any other file that
    // cannot be opened.
    std::ifstream file(source ? source : "");
    if (!file) {
        import_error_ = std::string("cannot open \"") + (source ? source : "") + "\": " + std::strerror(errno);
        return false;
    }
    import_error_.clear();
    file_name_ = source;
    // The first line only says whether the spline is closed, which the curve does not use.
    std::string line;
    std::getline(file, line);
    while (std::getline(file, line)) {
        // Lines that are not knots carry nothing to take.
        if (const auto knot = parse_spline_knot_line(line)) knots_.push_back(*knot);
    }
    return true;
}

const char* SplineImporterC::get_info_text() const
{
    // The text is built in this object's own buffer, so the pointer stays valid until the next
    // call; snprintf cuts it to 255 characters.
    std::snprintf(info_text_.data(), info_text_.size(), "Knots:%d", int(knots_.size()));
    return info_text_.data();
}

}  // namespace lumivera
