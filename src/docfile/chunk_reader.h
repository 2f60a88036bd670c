#pragma once

#include "core/class_id.h"
#include "core/result.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <vector>

namespace lumivera {

class FileHandleC;
class SourceFile;

// The 14 bytes every document starts with.
inline constexpr std::string_view kDocumentMagic = "TAVRO|LUMIVERA";

// Walks a chunk file level by level: a magic, then nested chunks of a 12-byte header (id, version,
// size including the header) and data. Errors are sticky. The reader also carries what loaders
// collect while a document is read: error messages, file-handle patches to resolve once every
// file entry is known, and deferred references for the caller.
// The capacity the names of compositions, layers, effects and shared buffers are read with.
inline constexpr size_t kNameBufferSize = 256;

class ChunkReaderC {
public:
    explicit ChunkReaderC(void* context = nullptr) : context_(context) {}
    ChunkReaderC(const ChunkReaderC&) = delete;
    ChunkReaderC& operator=(const ChunkReaderC&) = delete;
    virtual ~ChunkReaderC();

    virtual int open(const char* path, std::string_view magic);
    virtual int close();
    // Enters the next chunk at the current level: 0, 1 at the end of the level, 2 when an earlier
    // read met the end of the file, 5 for a short or malformed header.
    virtual int open_chunk();
    virtual uint32_t get_chunk_id() const;
    virtual uint32_t get_chunk_version() const;
    // Data size of the innermost chunk, header excluded.
    virtual uint32_t get_chunk_size() const;
    virtual int get_depth() const { return static_cast<int>(chunks_.size()); }
    virtual int leave_chunk();
    // Leaves the innermost chunk; at the end of the file the state becomes 1.
    virtual int close_chunk();
    virtual int read(void* buffer, size_t size);
    // Reads a 16-bit count and the bytes, stored with a terminating zero; the count must fit
    // `capacity` with its terminator.
    virtual int read_string(char* buffer, size_t capacity);
    virtual int get_error() const { return state_; }

    virtual void add_file_handle_patch(FileHandleC** target, int file_index);
    virtual void add_deferred_reference(void* object, uint32_t value, int index);
    virtual int get_file_handle_patch_count() const { return static_cast<int>(patches_.size()); }
    virtual FileHandleC** get_file_handle_patch_target(int i) const;
    virtual int get_file_handle_patch_index(int i) const;
    virtual int get_deferred_reference_count() const { return static_cast<int>(deferred_.size()); }
    virtual void* get_deferred_reference_object(int i) const;
    virtual int get_deferred_reference_index(int i) const;
    virtual uint32_t get_deferred_reference_value(int i) const;
    virtual void* get_context() const { return context_; }
    virtual int get_error_message_count() const { return static_cast<int>(messages_.size()); }
    virtual const char* get_error_message(int i) const;
    virtual void add_error_message(std::string_view text);
    virtual uint64_t get_file_size() const { return file_size_; }
    virtual uint64_t get_position() const;

    // Bytes that can still be read in the innermost open chunk (the rest of the file when no chunk
    // is open), never beyond the end of the file. Loaders check stored counts against it before
    // they allocate anything.
    uint64_t get_bytes_left() const;

    // Refuses a stored count of `count` items of `item_size` bytes that cannot fit in the bytes
    // left: sets the state to 5, adds `what` as an error message and returns false.
    bool check_count(uint64_t count, uint64_t item_size, std::string_view what);

    // Sets the state to 5 (unless an error is already stored), adds `message` for data that cannot
    // be taken as stored, and answers the state.
    int fail(std::string_view message);

    // The open file, shared with whatever reads from it again after the load (null when nothing
    // is open or the descriptor cannot be duplicated). Every call answers the same one.
    std::shared_ptr<const SourceFile> share_source_file();

    // Counts one more effect made while reading this document (nested compositions included) and
    // answers how many there are: the layer loader bounds them.
    int count_loaded_effect() { return ++loaded_effects_; }

    // Work a loader does once a stored list is complete: putting keys in order, computing their
    // tangents. Outside a document it runs at once. While a document is read (defer_settling) it
    // is kept, once per object however often that object's chunks come, and runs when the whole
    // document is read (settle_deferred): a file repeating one chunk would otherwise have it
    // redone each time, in time quadratic in the file's size.
    void settle(const void* object, std::function<void()> work);
    void defer_settling() { deferring_ = true; }
    void settle_deferred();

    // A string into `out`, with the same capacity rule as read_string.
    int read_string(std::string& out, size_t capacity);

    // Fixed-size little-endian fields.
    template <typename T>
    requires std::is_trivially_copyable_v<T>
    int read_value(T& value) { return read(&value, sizeof value); }
    int read_class_id(ClassId& id);

private:
    struct OpenChunk {
        uint32_t id;
        uint32_t version;
        uint32_t data_size;
        uint64_t end_position;
    };
    struct Patch {
        FileHandleC** target;
        int file_index;
    };
    struct DeferredReference {
        void* object;
        uint32_t value;
        int index;
    };
    int check_readable() const;
    // fread that keeps position_ (the stream's position, known without asking it) up to date.
    bool read_raw(void* buffer, size_t size);
    // Reads a string's count and checks it against `capacity` and the bytes left.
    int read_string_count(size_t capacity, uint16_t& count);
    std::FILE* file_ = nullptr;
    std::string path_;
    std::shared_ptr<const SourceFile> source_;
    std::vector<OpenChunk> chunks_;
    std::vector<Patch> patches_;
    std::vector<DeferredReference> deferred_;
    std::vector<std::string> messages_;
    int state_ = kOk;
    uint64_t file_size_ = 0;
    uint64_t position_ = 0;
    int loaded_effects_ = 0;
    bool deferring_ = false;
    std::vector<std::function<void()>> deferred_work_;
    std::unordered_set<const void*> objects_to_settle_;
    void* context_;
};

struct NothingAfterChunk {
    void operator()() const {}
};

// The loop every load runs over its chunk level: open the next chunk, let `handle(id, version)`
// read it (unknown ids and versions are simply not handled, which skips them), close it, and stop
// at the first result that is not success. Answers kEnd when the level ended normally, otherwise
// the failing result. `after_chunk` runs after each close (the document reports progress there).
template <typename Handler, typename AfterChunk = NothingAfterChunk>
int for_each_chunk(ChunkReaderC& reader, Handler&& handle, AfterChunk&& after_chunk = {})
{
    for (;;) {
        const int opened = reader.open_chunk();
        if (opened != kOk) return opened;
        const int result = handle(reader.get_chunk_id(), reader.get_chunk_version());
        const int closed = reader.close_chunk();
        after_chunk();
        if (!is_success(result)) return result;
        if (!is_success(closed)) return closed;
    }
}

// For loaders that answer kOk, not kEnd, when their level ended normally.
constexpr int end_as_ok(int walked)
{
    return walked == kEnd ? int(kOk) : walked;
}

}  // namespace lumivera
