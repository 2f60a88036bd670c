/*
 * Reads the nested chunk format through a stdio stream, keeping its own copy of the stream
 * position in position_ so that bounds checks need no ftell. open checks the magic and measures
 * the file. open_chunk pushes an OpenChunk holding its absolute end, reads are bounded by
 * get_bytes_left against that end and the file size, and leave_chunk or close_chunk seek to the
 * end and pop it. fail keeps the first error in state_ and appends a message, and later calls that
 * check state_ return it at once. Loaders also store file-handle patches, deferred references and
 * settle work here, to use once the whole document is read.
 */
#include "docfile/chunk_reader.h"

#include "docfile/source_file.h"

#include <fcntl.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace lumivera {

namespace {
// Every chunk header is three 32-bit words (id, version, size), so a stored size below 12 cannot
// be valid.
constexpr uint32_t kHeaderSize = 12;

// Lower-case hex with no prefix, for error messages; a 32-bit value needs at most 8 digits and the
// terminator, so 16 bytes always suffice.
std::string hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}
}  // namespace

// Outside deferral the work runs at once. While deferring, only the first work given for an object
// is kept: insert reports false for a repeat, and that later work is dropped, not merged.
void ChunkReaderC::settle(const void* object, std::function<void()> work)
{
    if (!deferring_) {
        work();
        return;
    }
    if (objects_to_settle_.insert(object).second) deferred_work_.push_back(std::move(work));
}

void ChunkReaderC::settle_deferred()
{
    // Deferral is switched off before the loop, so a settle called from inside a running work item
    // runs at once instead of appending to the vector being iterated.
    deferring_ = false;
    for (const std::function<void()>& work : deferred_work_) work();
    deferred_work_.clear();
    // Both containers are emptied together, so the same object can be deferred again in a later
    // document.
    objects_to_settle_.clear();
}

int ChunkReaderC::fail(std::string_view message)
{
    // Only the first error becomes the state: a later failure adds its message but answers the
    // earlier code.
    if (state_ == kOk) state_ = kReadError;
    add_error_message(message);
    return state_;
}

ChunkReaderC::~ChunkReaderC()
{
    close();
}

int ChunkReaderC::open(const char* path, std::string_view magic)
{
    // A reader that already holds a file answers kNotOpen and keeps that file.
    if (file_) return kNotOpen;
    file_ = std::fopen(path, "rb");
    if (!file_) return kNotOpen;

    std::string found(magic.size(), '\0');
    // A file shorter than the magic fails here too, and the stream is closed before kWrongMagic is
    // answered.
    if (std::fread(found.data(), 1, found.size(), file_) != found.size() || found != magic) {
        close();
        return kWrongMagic;
    }
    // The size comes from seeking to the end, after which the stream goes back to just past the
    // magic, where position_ starts: with a 14-byte magic and a 1000-byte file, position_ is 14
    // and file_size_ is 1000.
    const long start = std::ftell(file_);
    std::fseek(file_, 0, SEEK_END);
    const long size = std::ftell(file_);
    std::fseek(file_, start, SEEK_SET);
    position_ = start > 0 ? static_cast<uint64_t>(start) : 0;
    file_size_ = size > 0 ? static_cast<uint64_t>(size) : 0;
    path_ = path;
    return kOk;
}

std::shared_ptr<const SourceFile> ChunkReaderC::share_source_file()
{
    // The cached source is answered if it exists; a failed duplicate leaves source_ null, so a
    // later call tries again.
    if (source_ || !file_) return source_;
    // A duplicate, so that it outlives the reader; positioned reads leave the stream's position alone.
    const int fd = ::fcntl(fileno(file_), F_DUPFD_CLOEXEC, 0);
    if (fd >= 0) source_ = std::make_shared<const SourceFile>(fd, path_);
    return source_;
}

int ChunkReaderC::close()
{
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    // Only the reader's share is dropped; a SourceFile handed out earlier keeps its own
    // descriptor. state_, messages, patches and deferred references survive close.
    source_.reset();
    chunks_.clear();
    position_ = 0;
    return kOk;
}

uint64_t ChunkReaderC::get_position() const
{
    return file_ ? position_ : 0;
}

bool ChunkReaderC::read_raw(void* buffer, size_t size)
{
    // A full read advances position_ by arithmetic; only a short read asks the stream where it
    // really is.
    if (std::fread(buffer, 1, size, file_) == size) {
        position_ += size;
        return true;
    }
    // A short read took an unknown part of the bytes.
    const long position = std::ftell(file_);
    position_ = position > 0 ? static_cast<uint64_t>(position) : 0;
    return false;
}

int ChunkReaderC::open_chunk()
{
    if (state_ != kOk) return state_;
    if (!file_) return kNotOpen;
    // A nested level ends when the position reaches the parent's end. The top level ends through
    // close_chunk, which sets state_ to kEnd at the file's size, so the first check above answers
    // it.
    if (!chunks_.empty() && get_position() >= chunks_.back().end_position) return kEnd;
    if (std::feof(file_)) return kEndOfFile;

    // Inside a chunk, a nested chunk must lie wholly within its parent (and within the file):
    // anything else would make the reader wander into the parent's neighbours.
    const bool nested = !chunks_.empty();
    // The end check has already passed, so fewer than 12 bytes left in the parent is a malformed
    // chunk, not the end of the level.
    if (nested && get_bytes_left() < kHeaderSize)
        return fail("Chunk 0x" + hex(chunks_.back().id) + " ends inside a nested chunk header.");

    uint32_t header[3];
    // A header cut short by the end of the file answers kReadError with no message.
    for (uint32_t& field : header)
        if (!read_raw(&field, sizeof field)) return kReadError;
    const uint32_t size = header[2];
    if (size < kHeaderSize)
        return fail("Chunk 0x" + hex(header[0]) + " has a size of " + std::to_string(size) + ", less than its header.");
    // Positions are 64-bit so that a lying size cannot wrap the end around.
    const uint64_t data_size = size - kHeaderSize;
    // A top-level size past the file is not refused here: get_bytes_left clamps to the file size,
    // and reads past it come up short.
    if (nested && data_size > get_bytes_left())
        return fail("Chunk 0x" + hex(header[0]) + " overruns its enclosing chunk 0x" + hex(chunks_.back().id) +
                    " or the file.");
    // The end is absolute: the position after the header plus the data size. A chunk starting at
    // 14 with size 40 stores data_size 28 and end 14 + 12 + 28 = 54.
    chunks_.push_back({header[0], header[1], static_cast<uint32_t>(data_size), get_position() + data_size});
    return kOk;
}

uint32_t ChunkReaderC::get_chunk_id() const
{
    return chunks_.empty() ? 0 : chunks_.back().id;
}

uint32_t ChunkReaderC::get_chunk_version() const
{
    return chunks_.empty() ? 0 : chunks_.back().version;
}

uint32_t ChunkReaderC::get_chunk_size() const
{
    return chunks_.empty() ? 0 : chunks_.back().data_size;
}

int ChunkReaderC::check_readable() const
{
    if (state_ != kOk) return state_;
    if (!file_ || chunks_.empty()) return kNotOpen;
    return kOk;
}

int ChunkReaderC::leave_chunk()
{
    if (int r = check_readable(); r != kOk) return r;
    // A lying size may point far beyond the file; seeking there is harmless and close_chunk
    // then finds the end of the file.
    const uint64_t end = chunks_.back().end_position;
    // The clamp keeps the target within the range of the long that fseek takes.
    const uint64_t target = end > uint64_t(INT64_MAX) ? uint64_t(INT64_MAX) : end;
    // A chunk read to its end needs no seek: each one would cost a system call and the stream's
    // buffer. After a short read the seek also clears the end-of-file mark, as it always did.
    if (target != position_ || std::feof(file_)) {
        if (std::fseek(file_, static_cast<long>(target), SEEK_SET) != 0) {
            state_ = kReadError;
            return kReadError;
        }
        position_ = target;
    }
    // The chunk is popped only after a successful seek, so a failed seek leaves it on the stack
    // with the error state set.
    chunks_.pop_back();
    return kOk;
}

int ChunkReaderC::close_chunk()
{
    if (int r = check_readable(); r != kOk) return r;
    // A failed seek has already set state_, so it is not lost: the next call that checks state_
    // reports it, and the end-of-file test below is skipped.
    leave_chunk();
    // Once the position reaches the file's size, the state stays kEnd and every checking call
    // answers it; this is how the top level ends.
    if (state_ == kOk && get_position() >= file_size_) state_ = kEnd;
    return kOk;
}

int ChunkReaderC::read(void* buffer, size_t size)
{
    if (int r = check_readable(); r != kOk) return r;
    // A zero-size read succeeds even exactly at a chunk's end.
    if (size == 0) return kOk;
    // A field that crosses the end of its chunk belongs to no one: refuse it like a short read.
    if (size > get_bytes_left() && get_position() + size <= file_size_)
        return fail("Read of " + std::to_string(size) + " bytes crosses the end of chunk 0x" + hex(chunks_.back().id) +
                    ".");
    // With 4 bytes left in the chunk and 10 asked, the crossing message is given while the file
    // still holds those 10 bytes; if the file ends first, the check passes and the short read here
    // answers kReadError with no message.
    if (!read_raw(buffer, size)) {
        state_ = kReadError;
        return kReadError;
    }
    return kOk;
}

int ChunkReaderC::read_string_count(size_t capacity, uint16_t& count)
{
    if (int r = check_readable(); r != kOk) return r;
    if (read(&count, sizeof count) != kOk) return state_;
    // The + 1 leaves room for the terminator: with capacity 256, 255 is the longest count
    // accepted.
    if (size_t(count) + 1 > capacity)
        return fail("String of " + std::to_string(count) + " bytes is longer than " + std::to_string(capacity - 1) +
                    ".");
    // The count is checked against the chunk before any buffer is resized or filled.
    if (!check_count(count, 1, "String of " + std::to_string(count) + " bytes exceeds its chunk.")) return state_;
    return kOk;
}

int ChunkReaderC::read_string(char* buffer, size_t capacity)
{
    uint16_t count = 0;
    if (int r = read_string_count(capacity, count); r != kOk) return r;
    if (read(buffer, count) != kOk) return state_;
    // The capacity check guarantees index count is inside the buffer.
    buffer[count] = '\0';
    return kOk;
}

int ChunkReaderC::read_string(std::string& out, size_t capacity)
{
    uint16_t count = 0;
    if (int r = read_string_count(capacity, count); r != kOk) return r;
    out.resize(count);
    if (read(out.data(), count) != kOk) {
        // A failed read empties the string, so no partly read bytes remain.
        out.clear();
        return state_;
    }
    return kOk;
}

int ChunkReaderC::read_class_id(ClassId& id)
{
    uint32_t words[2] = {0, 0};
    if (int r = read(words, sizeof words); r != kOk) return r;
    id = ClassId(words[0], words[1]);
    return kOk;
}

uint64_t ChunkReaderC::get_bytes_left() const
{
    if (!file_) return 0;
    const uint64_t position = get_position();
    uint64_t end = file_size_;
    // A false size can put the innermost end past the file, so the smaller of the two bounds is
    // used.
    if (!chunks_.empty() && chunks_.back().end_position < end) end = chunks_.back().end_position;
    return end > position ? end - position : 0;
}

bool ChunkReaderC::check_count(uint64_t count, uint64_t item_size, std::string_view what)
{
    // A zero item size counts as one byte, which avoids dividing by zero and bounds the count by
    // the bytes left.
    if (item_size == 0) item_size = 1;
    // Division avoids overflowing count * item_size for a huge stored count: 10 items of 8 bytes
    // with 79 bytes left gives 79 / 8 = 9, so they are refused.
    if (count <= get_bytes_left() / item_size) return true;
    if (state_ == kOk) state_ = kReadError;
    add_error_message(what);
    return false;
}

void ChunkReaderC::add_file_handle_patch(FileHandleC** target, int file_index)
{
    patches_.push_back({target, file_index});
}

void ChunkReaderC::add_deferred_reference(void* object, uint32_t value, int index)
{
    deferred_.push_back({object, value, index});
}

FileHandleC** ChunkReaderC::get_file_handle_patch_target(int i) const
{
    // Out-of-range indices answer null, -1 or 0 instead of failing, as do the other indexed
    // getters below.
    return i >= 0 && i < get_file_handle_patch_count() ? patches_[size_t(i)].target : nullptr;
}

int ChunkReaderC::get_file_handle_patch_index(int i) const
{
    return i >= 0 && i < get_file_handle_patch_count() ? patches_[size_t(i)].file_index : -1;
}

void* ChunkReaderC::get_deferred_reference_object(int i) const
{
    return i >= 0 && i < get_deferred_reference_count() ? deferred_[size_t(i)].object : nullptr;
}

int ChunkReaderC::get_deferred_reference_index(int i) const
{
    return i >= 0 && i < get_deferred_reference_count() ? deferred_[size_t(i)].index : -1;
}

uint32_t ChunkReaderC::get_deferred_reference_value(int i) const
{
    return i >= 0 && i < get_deferred_reference_count() ? deferred_[size_t(i)].value : 0;
}

const char* ChunkReaderC::get_error_message(int i) const
{
    return i >= 0 && i < get_error_message_count() ? messages_[size_t(i)].c_str() : nullptr;
}

void ChunkReaderC::add_error_message(std::string_view text)
{
    messages_.emplace_back(text);
}

}  // namespace lumivera
