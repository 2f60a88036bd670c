#pragma once

#include "core/class_id.h"
#include "core/class_ids.h"
#include "core/object.h"
#include "platform/diagnostic.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lumivera {

class ChunkReaderC;
class ClassRegistryC;
class CompositionC;
class DeviceContextC;
class FileHandleC;
class FileListC;
class SourceFile;

// A loaded document: the imported files, the composition, the device components and the
// document text, read from a chunk file through the class registry.
class Document {
public:
    // Shows a message to the person at the screen (caption, text).
    // Told how far loading has come, from 0.0 to 1.0.
    using ProgressCallback = std::function<void(float)>;

    static constexpr uint32_t kFileEntryChunk = 0x1000;
    static constexpr uint32_t kCompositionChunk = 0x2000;
    static constexpr uint32_t kTextChunk = 0x4000;
    static constexpr uint32_t kDeviceChunk = 0x5000;
    static constexpr uint32_t kHighestVersion = 0x10001;
    static constexpr uint32_t kOldFileEntryVersion = 0x10000;
    static constexpr uint32_t kFolderEntry = 1;  // entry flag of the current file entry layout
    static constexpr ClassId kDefaultDeviceClassId = class_ids::kGlDeviceDriver;
    static constexpr std::string_view kDefaultDeviceName = "Gl Device Driver";

    // Without a sink, message boxes go to show_message_box.
    explicit Document(ClassRegistryC& registry, MessageBoxSink message_box = {});
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;
    ~Document();

    // Reads the document at `path`: 0, a reader result code, or 3 when there is no graphics
    // device. When reading fails after the file was opened, get_failure_report() says why.
    int load(const std::string& path);
    // Reads the top-level chunks of an opened reader whose context is the class registry: 0 or 1
    // on success, otherwise an error code.
    int read_document(ChunkReaderC& reader);

    // Writes the document: the text, the file entries (current layout), the composition and the
    // device components. Every file handle's index is set to its position first, since stored
    // file references are positions. The file is written beside `path`, flushed and renamed into
    // place, and only over a regular file or a new name: a failed save leaves what was there,
    // and a save over the file the document was loaded from leaves that file readable for the
    // pictures still decoded from it. Returns 0, the writer's error, 3 when `path` may not be
    // written or no file can be made beside it, or 4 when the flush or the rename failed;
    // get_failure_report() and get_save_problem() then say why.
    int save(const std::string& path);

    void set_progress_callback(ProgressCallback callback) { progress_ = std::move(callback); }
    // Asked before each top-level chunk a load reads: answering true ends the load there, with
    // read error 5, so that a command told to stop does not read the rest of a large document.
    void set_stop_check(std::function<bool()> stop) { stop_ = std::move(stop); }
    // "Loading file failed." and the reader's messages after a failed load, "Saving file failed."
    // and the writer's after a failed save; empty otherwise.
    const std::string& get_failure_report() const { return failure_report_; }
    // The reader's messages of the last failed load, one per problem, for a report of one line.
    const std::vector<std::string>& get_load_errors() const { return load_errors_; }
    // Why the last save failed, in one line that names the file; empty after a save that worked.
    const std::string& get_save_problem() const { return save_problem_; }

    ClassRegistryC& get_class_registry() const { return registry_; }
    FileListC& get_file_list() const { return *file_list_; }
    CompositionC& get_composition() const { return *composition_; }
    DeviceContextC& get_device_context() const { return *device_context_; }
    const std::string& get_text() const { return text_; }
    void set_text(std::string text) { text_ = std::move(text); }
    ClassId get_default_device_class_id() const { return default_device_class_id_; }
    const std::string& get_default_device_name() const { return default_device_name_; }

private:
    int read_file_entry(ChunkReaderC& reader, std::vector<FileHandleC*>& entries);
    int write_document(const std::string& path);
    int read_device(ChunkReaderC& reader);
    void report_progress(const ChunkReaderC& reader) const;
    ClassRegistryC& registry_of(const ChunkReaderC& reader) const;
    void show_message_box(std::string_view caption, std::string_view text) const;

    ClassRegistryC& registry_;
    MessageBoxSink message_box_;
    ProgressCallback progress_;
    std::function<bool()> stop_;
    // Released in reverse order: the composition, then the files, then the devices.
    std::unique_ptr<DeviceContextC> device_context_;
    std::unique_ptr<FileListC, ReleaseObject> file_list_;
    std::unique_ptr<CompositionC, ReleaseObject> composition_;
    std::string text_;
    ClassId default_device_class_id_{};
    std::string default_device_name_;
    std::string failure_report_;
    std::vector<std::string> load_errors_;
    std::string save_problem_;
    // The file the document was loaded from, still open: loaders may read from it again.
    std::shared_ptr<const SourceFile> source_;
};

}  // namespace lumivera
