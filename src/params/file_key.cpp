/*
 * Copies, writes and reads a file key: its time, flags, time offset, time scale and file. The file
 * travels as its index, -1 for none, and on load is handed to the reader to patch into file_. A
 * stored form version other than the current one is read no further and still counts as success,
 * leaving the key's fields as they were.
 */
#include "params/file_key.h"

#include "docfile/chunk_reader.h"
#include "docfile/chunk_writer.h"
#include "params/truncate.h"
#include "timeline/file_handle.h"

namespace lumivera {

namespace {
constexpr uint8_t kFileKeyFormVersion = 2;
}

FileKeyC::FileKeyC()
{
    set_key_flags(key_flags::kFileKey);
}

void FileKeyC::copy(EditableObjectC* other)
{
    auto* key = dynamic_cast<FileKeyC*>(other);
    if (!key || key == this) return;
    set_time(key->get_time());
    set_key_flags(key->get_key_flags());
    file_ = key->file_;
    time_offset_ = key->time_offset_;
    time_scale_ = key->time_scale_;
}

int FileKeyC::save(ChunkWriterC& writer)
{
    writer.write_value(kFileKeyFormVersion);
    writer.write_value(get_time());
    // The transient mark bit is cleared so it never reaches the document; the flags are stored in
    // one byte.
    writer.write_value(static_cast<uint8_t>(get_key_flags() & ~key_flags::kTransientMark));
    writer.write_value(time_offset_);
    writer.write_value(time_scale_);
    const int32_t file_number = file_ ? file_->get_index() : -1;
    return writer.write_value(file_number);
}

int FileKeyC::load(ChunkReaderC& reader)
{
    uint8_t version = 0;
    if (int r = reader.read_value(version); r != kOk) return r;
    if (version != kFileKeyFormVersion) return kOk;

    int32_t time = 0;
    uint8_t flags = 0;
    int32_t file_number = -1;
    if (int r = reader.read_value(time); r != kOk) return r;
    if (int r = reader.read_value(flags); r != kOk) return r;
    set_time(time);
    set_key_flags(flags);
    if (int r = reader.read_value(time_offset_); r != kOk) return r;
    if (int r = reader.read_value(time_scale_); r != kOk) return r;
    if (int r = reader.read_value(file_number); r != kOk) return r;
    if (file_number != -1) reader.add_file_handle_patch(&file_, file_number);
    return kOk;
}

}  // namespace lumivera
