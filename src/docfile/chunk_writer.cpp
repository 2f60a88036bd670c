/*
 * Writes the chunk format through a stdio stream: open writes the magic, begin_chunk writes a
 * header with a zero size and pushes its start offset, and end_chunk pops that offset, measures
 * the chunk and writes the size back into the header before seeking to the end again. Chunks must
 * end in the reverse of the order they began. A failure is stored in state_, and every later call
 * that checks state_ answers it without writing.
 */
#include "docfile/chunk_writer.h"

namespace lumivera {

ChunkWriterC::~ChunkWriterC()
{
    close();
}

int ChunkWriterC::fail(int code)
{
    // Unlike the message form, this overwrites any state already stored.
    state_ = code;
    return code;
}

int ChunkWriterC::fail(std::string_view message)
{
    if (state_ == kOk) state_ = kWriteFailed;
    messages_.emplace_back(message);
    return state_;
}

const char* ChunkWriterC::get_error_message(int i) const
{
    return i >= 0 && i < get_error_message_count() ? messages_[size_t(i)].c_str() : nullptr;
}

int ChunkWriterC::open(const char* path, std::string_view magic)
{
    // Opening while a file is held, or failing to create one, stores kNotOpen as the state, so
    // later writes answer it too.
    if (file_) return fail(kNotOpen);
    file_ = std::fopen(path, "wb");
    if (!file_) return fail(kNotOpen);
    // Starts left from an earlier file would otherwise pair with this file's ends.
    open_chunks_.clear();
    if (std::fwrite(magic.data(), 1, magic.size(), file_) != magic.size()) return fail(kWriteFailed);
    return kOk;
}

int ChunkWriterC::close()
{
    if (file_) {
        // Buffered data that cannot be flushed is a failed write, not a silent loss.
        if (std::fclose(file_) != 0 && state_ == kOk) state_ = kWriteFailed;
        file_ = nullptr;
    }
    // Always kOk: a failed flush shows only through get_error.
    return kOk;
}

int ChunkWriterC::begin_chunk(uint32_t id, uint32_t version)
{
    if (state_ != kOk) return state_;
    if (!file_) return kNotOpen;
    // The start is taken before the header, so the stored size includes the header, as the reader
    // expects.
    chunk_start_ = std::ftell(file_);
    const uint32_t header[3] = {id, version, 0};
    if (std::fwrite(header, sizeof header, 1, file_) != 1) return fail(kWriteFailed);
    open_chunks_.push_back(chunk_start_);
    return kOk;
}

int ChunkWriterC::end_chunk()
{
    if (state_ != kOk) return state_;
    if (!file_) return kNotOpen;
    if (open_chunks_.empty()) return fail(kWriteFailed);
    chunk_start_ = open_chunks_.back();
    open_chunks_.pop_back();
    end_position_ = std::ftell(file_);
    // A chunk begun at 14 with 28 data bytes ends at 54 and stores 40.
    const long size = end_position_ - chunk_start_;
    if (size > long(UINT32_MAX)) return fail(kWriteFailed);
    const uint32_t stored = static_cast<uint32_t>(size);
    // The size is the third header word, 8 bytes past the start; the stream then returns to the
    // end so the next write follows the chunk.
    if (std::fseek(file_, chunk_start_ + 8, SEEK_SET) != 0 || std::fwrite(&stored, sizeof stored, 1, file_) != 1 ||
        std::fseek(file_, end_position_, SEEK_SET) != 0)
        return fail(kWriteFailed);
    return kOk;
}

int ChunkWriterC::write(const void* data, size_t size)
{
    if (state_ != kOk) return state_;
    if (!file_) return kNotOpen;
    if (size != 0 && std::fwrite(data, 1, size, file_) != size) return fail(kWriteFailed);
    return kOk;
}

int ChunkWriterC::write_string(std::string_view text)
{
    if (state_ != kOk) return state_;
    if (!file_) return kNotOpen;
    // A text over 65535 bytes fails the save instead of storing a count that does not match the
    // bytes.
    if (text.size() > 0xFFFF) return fail(kWriteFailed);
    const uint16_t count = static_cast<uint16_t>(text.size());
    if (int r = write(&count, sizeof count); r != kOk) return r;
    return write(text.data(), text.size());
}

int ChunkWriterC::write_class_id(ClassId id)
{
    const uint32_t words[2] = {id.first(), id.second()};
    return write(words, sizeof words);
}

}  // namespace lumivera
