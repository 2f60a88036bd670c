/*
 * Implements what plug-ins reach at run time: file imports go to the file list, importables are
 * told when a file they refer to changes, paths are converted against the document folder, added
 * device interfaces are owned and released here, and nested sessions are kept as a stack.
 * set_document_path should come before the path conversions, since both read the stored folder.
 * Each conversion writes into its own fixed buffer, so a returned pointer is overwritten by the
 * next call of the same function. Sessions end innermost first, and end_session must be given the
 * id that begin_session returned.
 */
#include "timeline/demo_interface.h"

#include "platform/message_box.h"

#include "core/device_interface.h"
#include "timeline/file_handle.h"
#include "timeline/file_list.h"
#include "timeline/importable.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace lumivera {

namespace {

bool is_separator(char c)
{
    return c == '\\' || c == '/';
}

}  // namespace

DemoInterfaceC::DemoInterfaceC(ClassRegistryC* registry, FileListC* files, DeviceContextC* devices, TimeContextC* time)
    : registry_(registry), files_(files), devices_(devices), time_(time)
{
}

DemoInterfaceC::~DemoInterfaceC()
{
    // add_interface never stores null, so every entry can be released without a check.
    for (DeviceInterfaceC* component : interfaces_) component->release();
}

ObjectC* DemoInterfaceC::open_file(const char* path, uint32_t first, uint32_t second)
{
    if (!path) return nullptr;
    if (files_) {
        // The file list receives the path made relative to the document folder; an object it
        // returns is the answer.
        if (ObjectC* object = files_->import_file(make_relative_path(path), first, second)) return object;
    }
    // This fallback only opens and closes the file, and its outcome is discarded: null is returned
    // either way. A null absolute path, when folder and path do not fit the buffer, skips even the
    // probe.
    if (const char* absolute = make_absolute_path(path)) {
        if (std::FILE* file = std::fopen(absolute, "rb")) std::fclose(file);
    }
    return nullptr;
}

void DemoInterfaceC::initialise_importable(ImportableC* importable, int reason)
{
    if (importable) importable->initialise(reason, this);
}

int DemoInterfaceC::notify_file_changed(FileHandleC* handle)
{
    if (!files_) return 0;
    const int count = files_->get_file_count();
    for (int i = 0; i < count; ++i) {
        FileHandleC* entry = files_->get_file(i);
        ImportableC* importable = entry ? entry->get_importable() : nullptr;
        if (!importable) continue;
        const int references = importable->get_referenced_file_count();
        for (int j = 0; j < references; ++j) {
            if (importable->get_referenced_file(j) == handle) {
                importable->notify_changed(handle, 0);
                // Stops at the first match, so an importable that refers to the handle twice is
                // told once.
                break;
            }
        }
    }
    // The count of all entries, not of the importables that were told.
    return count;
}

void DemoInterfaceC::set_document_path(const char* path)
{
    document_path_ = path ? path : "";
    // Only one trailing separator goes: "C:\doc\" becomes "C:\doc".
    if (!document_path_.empty() && is_separator(document_path_.back())) document_path_.pop_back();
}

bool DemoInterfaceC::is_relative_path(const char* path) const
{
    // Short texts such as "C:" or "\\" count as relative; the check also guarantees that path[2]
    // exists for the drive test below.
    if (!path || std::strlen(path) <= 2) return true;
    if (path[0] == '\\' && path[1] == '\\') return false;
    if (path[0] == '/' && path[1] == '/') return false;
    // isalpha must not be given a negative char, hence the cast to unsigned char.
    if (std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' && is_separator(path[2])) return false;
    return true;
}

const char* DemoInterfaceC::make_relative_path(const char* path)
{
    if (!path) return nullptr;
    const std::string_view text(path);
    // For example, with folder "C:\docs" and path "C:\docs\clip.avi", the length test passes (16 >
    // 8), the first 7 characters match and text[7] is a separator, so "clip.avi" is stored.
    // folder.size() > 2 keeps an unset folder from matching.
    const std::string_view folder(document_path_);
    // The folder must be followed by a separator, so that "C:\ab\x" is not taken as lying below
    // "C:\a".
    if (!is_relative_path(path) && folder.size() > 2 && text.size() > folder.size() + 1 &&
        text.compare(0, folder.size(), folder) == 0 && is_separator(text[folder.size()]))
        return store(relative_buffer_, text.substr(folder.size() + 1));
    // Relative paths and paths outside the folder are copied unchanged.
    return store(relative_buffer_, text);
}

const char* DemoInterfaceC::make_absolute_path(const char* path)
{
    if (!path) return nullptr;
    if (!is_relative_path(path)) return store(absolute_buffer_, path);
    // The temporary string lives until store returns. With no folder set, the answer begins with a
    // back slash.
    return store(absolute_buffer_, document_path_ + '\\', path);
}

const char* DemoInterfaceC::store(PathBuffer& buffer, std::string_view first, std::string_view second)
{
    // One place is kept for the terminator: 1023 characters fit, 1024 give null, and the buffer is
    // left as it was.
    if (first.size() + second.size() + 1 > buffer.size()) return nullptr;
    // An empty view may have no data at all, which memcpy must not be given.
    if (!first.empty()) std::memcpy(buffer.data(), first.data(), first.size());
    if (!second.empty()) std::memcpy(buffer.data() + first.size(), second.data(), second.size());
    buffer[first.size() + second.size()] = '\0';
    return buffer.data();
}

void DemoInterfaceC::add_interface(DeviceInterfaceC* component)
{
    if (component) interfaces_.push_back(component);
}

DeviceInterfaceC* DemoInterfaceC::find_interface(ClassId super_class_id) const
{
    for (DeviceInterfaceC* component : interfaces_)
        if (component->get_super_class_id() == super_class_id) return component;
    return nullptr;
}

void DemoInterfaceC::set_session_value(uint32_t value)
{
    if (!sessions_.empty()) sessions_.back().value = value;
}

int DemoInterfaceC::begin_session()
{
    Session session;
    // Ids start at 1 and only grow, so 0 never names a session.
    session.id = next_session_id_++;
    sessions_.push_back(std::move(session));
    return sessions_.back().id;
}

void DemoInterfaceC::end_session(int id)
{
    if (sessions_.empty()) {
        trace("DemoInterfaceC::end_session(): no sessions to end!\n");
        return;
    }
    // A mismatch leaves the stack as it is: after ids 1 and 2, end_session(1) traces "(2 != 1)"
    // and both sessions stay.
    if (sessions_.back().id != id) {
        char text[96];
        std::snprintf(text, sizeof text, "DemoInterfaceC::end_session(): session ID mismatch! (%d != %d)\n",
                      sessions_.back().id, id);
        trace(text);
        return;
    }
    sessions_.pop_back();
}

void DemoInterfaceC::trace(std::string_view text) const
{
    // Without a sink the text is dropped.
    if (trace_) trace_(text);
}

void DemoInterfaceC::show_message_box(std::string_view caption, std::string_view text) const
{
    if (message_box_)
        message_box_(caption, text);
    else
        lumivera::show_message_box(caption, text);
}

}  // namespace lumivera
