#pragma once

#include "core/class_id.h"
#include "platform/diagnostic.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lumivera {

class ClassRegistryC;
class DeviceContextC;
class DeviceInterfaceC;
class FileHandleC;
class FileListC;
class ImportableC;
class ObjectC;
class TimeContextC;

// Everything a plug-in may reach at run time: the imported files, the device context, the time
// context, path operations relative to the document, extra interfaces and nested sessions.
// It does not own the registry, the file list, the device context or the time context.
class DemoInterfaceC {
public:
    // Receives the diagnostic traces; none is attached in the player.
    // Capacity of each shared path buffer, terminator included.
    static constexpr size_t kPathBufferSize = 1024;

    DemoInterfaceC(ClassRegistryC* registry, FileListC* files, DeviceContextC* devices, TimeContextC* time);
    DemoInterfaceC(const DemoInterfaceC&) = delete;
    DemoInterfaceC& operator=(const DemoInterfaceC&) = delete;
    // Releases every added interface.
    virtual ~DemoInterfaceC();

    // Asks the file list to import the file; when it cannot, only probes that the file can be
    // opened for reading. The file list of the player imports nothing, so this answers null.
    virtual ObjectC* open_file(const char* path, uint32_t first, uint32_t second);
    virtual void initialise_importable(ImportableC* importable, int reason);
    // Tells every importable that uses `handle` that it changed; returns the number of entries.
    virtual int notify_file_changed(FileHandleC* handle);
    virtual FileListC* get_file_list() const { return files_; }
    virtual DeviceContextC* get_device_context() const { return devices_; }
    virtual TimeContextC* get_time_context() const { return time_; }
    // Stores the folder of the document without a trailing separator.
    virtual void set_document_path(const char* path);
    virtual const char* get_document_path() const { return document_path_.c_str(); }
    // False for "\\server", "//server" and "C:\" or "C:/" paths; true otherwise, and for null or
    // texts of at most two characters.
    virtual bool is_relative_path(const char* path) const;
    // The part of an absolute path below the document's folder, or the path unchanged. The
    // answer lives in a buffer shared by all calls until the next call; null when it does not
    // fit or `path` is null.
    virtual const char* make_relative_path(const char* path);
    // A relative path prefixed with the document's folder and a back slash; an absolute one
    // unchanged. Same buffer rule as make_relative_path, with a buffer of its own.
    virtual const char* make_absolute_path(const char* path);
    // Takes ownership.
    virtual void add_interface(DeviceInterfaceC* component);
    virtual DeviceInterfaceC* find_interface(ClassId super_class_id) const;
    // Stores the value in the innermost session; nothing happens without a session.
    virtual void set_session_value(uint32_t value);
    virtual int begin_session();
    // Ends the innermost session when `id` names it; otherwise only traces the mistake.
    virtual void end_session(int id);

    ClassRegistryC* get_class_registry() const { return registry_; }
    using TraceSink = std::function<void(std::string_view)>;
    void set_trace_sink(TraceSink sink) { trace_ = std::move(sink); }
    // Where plug-ins' messages for the person at the screen go: the run's own voice once the
    // application attaches it, the platform's message box before.
    void set_message_box(MessageBoxSink sink) { message_box_ = std::move(sink); }
    void show_message_box(std::string_view caption, std::string_view text) const;
    int get_session_count() const { return static_cast<int>(sessions_.size()); }
    // Id of the innermost session, 0 without one.
    int get_innermost_session_id() const { return sessions_.empty() ? 0 : sessions_.back().id; }
    uint32_t get_innermost_session_value() const { return sessions_.empty() ? 0 : sessions_.back().value; }

private:
    struct Session {
        std::vector<uint32_t> entries;
        int id = 0;
        uint32_t value = 0;
    };
    using PathBuffer = std::array<char, kPathBufferSize>;

    void trace(std::string_view text) const;
    static const char* store(PathBuffer& buffer, std::string_view first, std::string_view second = {});

    ClassRegistryC* registry_;
    FileListC* files_;
    DeviceContextC* devices_;
    TimeContextC* time_;
    std::string document_path_;
    std::vector<DeviceInterfaceC*> interfaces_;
    std::vector<Session> sessions_;
    int next_session_id_ = 1;
    PathBuffer relative_buffer_{};
    PathBuffer absolute_buffer_{};
    TraceSink trace_;
    MessageBoxSink message_box_;
};

}  // namespace lumivera
