/*
 * Loads and saves a document as a chunk file. load opens a reader and read_document walks the
 * top-level chunks, sending file entries, the composition, the text and devices to their readers;
 * it then resolves the file handle references the reader collected against the loaded entries by
 * position, and makes sure a graphics device exists. save writes through write_atomically into a
 * temporary file by calling write_document. Failure texts are kept in failure_report_,
 * load_errors_ and save_problem_, and load or save clears the ones it fills before it starts.
 */
#include "timeline/document.h"
#include "core/class_ids.h"

#include "core/class_registry.h"
#include "core/device_context.h"
#include "core/device_interface.h"
#include "docfile/chunk_reader.h"
#include "docfile/chunk_writer.h"
#include "docfile/source_file.h"
#include "platform/atomic_file.h"
#include "platform/message_box.h"
#include "timeline/composition.h"
#include "timeline/file_handle.h"
#include "timeline/file_list.h"
#include "timeline/importable.h"

#include <cerrno>
#include <cstring>
#include <vector>

namespace lumivera {

namespace {
// Names and the document text are read into buffers of this size.
constexpr size_t kTextBufferSize = 2048;
constexpr std::string_view kLoadErrorCaption = "Load Error";
}  // namespace

// The device context, file list and composition exist from construction on, so the getters that
// dereference them always have an object.
Document::Document(ClassRegistryC& registry, MessageBoxSink message_box)
    : registry_(registry),
      message_box_(std::move(message_box)),
      device_context_(std::make_unique<DeviceContextC>()),
      file_list_(new FileListC()),
      composition_(new CompositionC())
{
}

Document::~Document() = default;

void Document::show_message_box(std::string_view caption, std::string_view text) const
{
    if (message_box_)
        message_box_(caption, text);
    else
        lumivera::show_message_box(caption, text);
}

int Document::load(const std::string& path)
{
    // Cleared first so the reports speak only of this load; save_problem_ is left as it was.
    failure_report_.clear();
    load_errors_.clear();
    ChunkReaderC reader(&registry_);
    // A file that cannot be opened gets a message box and returns its code without a failure
    // report.
    if (int r = reader.open(path.c_str(), kDocumentMagic); r != kOk) {
        show_message_box(kLoadErrorCaption,
                         r == kWrongMagic ? "File is in wrong format." : "Cannot open file for input.");
        return r;
    }
    const int r = read_document(reader);
    // Kept whether or not reading worked, so loaders may keep reading from it.
    source_ = reader.share_source_file();
    // Any success code of read_document becomes kOk.
    if (is_success(r)) return kOk;

    // Each reader message goes both into the report, one per line, and into load_errors_.
    failure_report_ = "Loading file failed.\n\n";
    if (reader.get_error_message_count() > 0) {
        failure_report_ += "Following error occured:\n";
        for (int i = 0; i < reader.get_error_message_count(); ++i) {
            failure_report_ += reader.get_error_message(i);
            failure_report_ += '\n';
            load_errors_.emplace_back(reader.get_error_message(i));
        }
    }
    return r;
}

void Document::report_progress(const ChunkReaderC& reader) const
{
    if (!progress_) return;
    const uint64_t size = reader.get_file_size();
    // A size of 0 gives 0 instead of a division by zero; position 512 of 2048 gives 0.25.
    progress_(size == 0 ? 0.0f : static_cast<float>(reader.get_position()) / static_cast<float>(size));
}

int Document::read_file_entry(ChunkReaderC& reader, std::vector<FileHandleC*>& entries)
{
    uint32_t entry_flags = 0;
    int32_t parent_index = -1;
    int r = kOk;
    // The old layout has no flags and no parent, so such an entry is a file with parent -1.
    if (reader.get_chunk_version() != kOldFileEntryVersion) {
        r = reader.read_value(entry_flags);
        if (r == kOk) r = reader.read_value(parent_index);
        if (r != kOk) return r;
    }

    std::string name;
    FileHandleC* handle = nullptr;
    if (entry_flags & kFolderEntry) {
        if ((r = reader.read_string(name, kTextBufferSize)) != kOk) return r;
        handle = file_list_->add_folder(name, nullptr);
    } else {
        ClassId class_id;
        if ((r = reader.read_class_id(class_id)) != kOk) return r;
        if ((r = reader.read_string(name, kTextBufferSize)) != kOk) return r;
        // When the registry yields no importable for the class id, a message is recorded and the
        // result is a read error with a null handle.
        if (auto* importable = registry_of(reader).create_as<ImportableC>(class_id)) {
            // The importable stays in the list whatever its load answers.
            r = importable->load(reader);
            // Added even when its load failed; that result is still returned.
            handle = file_list_->add_file(importable, nullptr);
        } else {
            reader.add_error_message("- Load File: Importable " + name + class_id.to_string() +
                                     " cannot be created. Propably missing DLL.");
            r = kReadError;
        }
    }
    if (handle) handle->set_parent_index(parent_index);
    // Pushed even when null, so positions in entries stay those of the file.
    entries.push_back(handle);
    return r;
}

int Document::read_device(ChunkReaderC& reader)
{
    ClassId class_id;
    std::string name;
    int r = reader.read_class_id(class_id);
    if (r == kOk) r = reader.read_string(name, kTextBufferSize);
    if (r != kOk) return r;
    // One device of each class: a repeated one would be a second GL context (and its threads)
    // for nothing, and a small file can repeat it thousands of times. The first one stays.
    if (device_context_->find_by_class_id(class_id)) return kOk;
    auto* component = registry_of(reader).create_as<DeviceInterfaceC>(class_id);
    if (!component) {
        reader.add_error_message("- Device driver: Device driver " + name + class_id.to_string() +
                                 " cannot be created. Propably missing DLL.");
        return kReadError;
    }
    r = component->load(reader);
    // Added even when its load failed, and that result is returned.
    device_context_->add(component);
    return r;
}

ClassRegistryC& Document::registry_of(const ChunkReaderC& reader) const
{
    auto* registry = static_cast<ClassRegistryC*>(reader.get_context());
    // The reader's context takes precedence; the document's registry is the fallback.
    return registry ? *registry : registry_;
}

int Document::read_document(ChunkReaderC& reader)
{
    ClassRegistryC& registry = registry_of(reader);
    // Reset on each read, so a previous document's values do not linger.
    default_device_name_ = kDefaultDeviceName;
    default_device_class_id_ = kDefaultDeviceClassId;
    if (progress_) progress_(0.0f);

    // Stored file references are positions in this list; null for an entry that failed.
    std::vector<FileHandleC*> entries;
    reader.defer_settling();
    const int r = for_each_chunk(
        reader,
        [&](uint32_t id, uint32_t version) -> int {
            // Checked once per top-level chunk, so a stop takes effect between chunks.
            if (stop_ && stop_()) {
                reader.add_error_message("Load Doc: loading was stopped.");
                return kReadError;
            }
            // Chunks newer than this code knows are skipped without failing the load.
            if (version > kHighestVersion) return kOk;
            switch (id) {
            case kFileEntryChunk: return read_file_entry(reader, entries);
            case kCompositionChunk: return composition_->load(reader);
            case kTextChunk: return reader.read_string(text_, kTextBufferSize);
            case kDeviceChunk: return read_device(reader);
            default: return kOk;
            }
        },
        [&] { report_progress(reader); });
    // Everything read is still alive: a failed entry stays in the list, a failed effect in its
    // layer.
    reader.settle_deferred();
    // Only kEnd means every chunk was read; any other code, a handler's error included, is
    // returned before patching.
    if (r != kEnd) return r;

    for (int i = 0; i < reader.get_file_handle_patch_count(); ++i) {
        const int index = reader.get_file_handle_patch_index(i);
        FileHandleC** target = reader.get_file_handle_patch_target(i);
        FileHandleC* handle =
            index >= 0 && static_cast<size_t>(index) < entries.size() ? entries[static_cast<size_t>(index)] : nullptr;
        if (handle && target)
            *target = handle;
        else
            reader.add_error_message("Load Doc: FileHandle patching failed.");
    }

    // Any graphics device, read from the file, is enough.
    if (device_context_->find_by_super_class_id(super_class::kGraphicsDevice)) return kOk;
    // The default device is added when it can be created, yet the load still reports kNotOpen
    // after showing the box.
    auto* device = registry.create_as<DeviceInterfaceC>(default_device_class_id_);
    show_message_box(kLoadErrorCaption, "No default device driver.");
    if (device)
        device_context_->add(device);
    else
        reader.add_error_message("Load Doc: Could not initialise graphics device.");
    return kNotOpen;
}

int Document::save(const std::string& path)
{
    failure_report_.clear();
    save_problem_.clear();
    int result = kOk;
    int cause = 0;
    bool attempted = false;
    std::string problem;
    // Never written in place: a failed save leaves what was there, and the file the document was
    // loaded from stays readable for the pictures still decoded from it.
    const bool written = write_atomically(
        path,
        [&](const std::string& temporary) {
            attempted = true;
            // Cleared first so a value left by earlier code is not blamed; read right after
            // writing, before other calls can change it.
            errno = 0;
            result = write_document(temporary);
            cause = errno;
            return result == kOk;
        },
        problem);
    if (written) return kOk;
    if (result != kOk) {
        // Names the file and the result, with the system's text when errno was set.
        save_problem_ = path + ": writing the document failed with result " + std::to_string(result);
        if (cause != 0) save_problem_ += std::string(" (") + std::strerror(cause) + ")";
    } else {
        // Refused before anything was written, or the finished file could not be put in place.
        result = attempted ? kWriteFailed : kNotOpen;
        save_problem_ = problem;
    }
    // A detailed report that write_document built is kept; otherwise the one line from
    // save_problem_ is used.
    if (failure_report_.empty()) failure_report_ = "Saving file failed.\n\n" + save_problem_ + "\n";
    return result;
}

int Document::write_document(const std::string& path)
{
    ChunkWriterC writer;
    // An open failure returns without a report, so save falls back to its one-line problem.
    if (int r = writer.open(path.c_str(), kDocumentMagic); r != kOk) return r;

    writer.begin_chunk(kTextChunk, 1);
    writer.write_string_cut(text_, kMaxTextLength);
    writer.end_chunk();

    // A separate pass, so every index is set before any importable saves a reference, even to a
    // later entry.
    for (int i = 0; i < file_list_->get_file_count(); ++i) file_list_->get_file(i)->set_index(i);
    for (int i = 0; i < file_list_->get_file_count(); ++i) {
        FileHandleC* handle = file_list_->get_file(i);
        ImportableC* importable = handle->get_importable();
        writer.begin_chunk(kFileEntryChunk, kHighestVersion);
        // Always the current layout, so the loader reads flags and parent for each entry.
        writer.write_value(importable ? 0u : kFolderEntry);
        writer.write_value(handle->get_parent_index());
        if (importable) {
            writer.write_class_id(importable->get_class_id());
            const char* name = importable->get_file_name();
            // A missing file name is written as an empty text.
            writer.write_string_cut(name ? name : "", kMaxTextLength);
            importable->save(writer);
        } else {
            writer.write_string_cut(handle->get_name(), kMaxTextLength);
        }
        writer.end_chunk();
    }

    writer.begin_chunk(kCompositionChunk, 1);
    composition_->save(writer);
    writer.end_chunk();

    // Every device in the context is written, a default one added during load included.
    for (int i = 0; i < device_context_->get_count(); ++i) {
        DeviceInterfaceC* device = device_context_->get(i);
        writer.begin_chunk(kDeviceChunk, 1);
        writer.write_class_id(device->get_class_id());
        const char* name = device->get_name();
        writer.write_string_cut(name ? name : "", kMaxNameLength);
        device->save(writer);
        writer.end_chunk();
    }

    writer.close();
    // The report is built only when the writer has messages; an error without messages still
    // reaches the caller through the returned code.
    if (writer.get_error() != kOk && writer.get_error_message_count() > 0) {
        failure_report_ = "Saving file failed.\n\nFollowing error occured:\n";
        for (int i = 0; i < writer.get_error_message_count(); ++i) {
            failure_report_ += writer.get_error_message(i);
            failure_report_ += '\n';
        }
    }
    return writer.get_error();
}

}  // namespace lumivera
