/*
 * Manages the document's file entries: adding files and folders, renewing an entry's importable,
 * removing entries and running an importable's settings step. While an undo collector is attached,
 * new and removed objects are recorded with it and left alive. Without one, removal releases them
 * at once. Reload and replace both go through renew_file, which builds a fresh importable of the
 * old one's class, swaps it into the handle between begin_editing and set_undo, and records old
 * and new with the collector.
 */
#include "timeline/file_list.h"

#include "core/undo.h"
#include "timeline/file_handle.h"
#include "timeline/importable.h"

#include <string>

namespace lumivera {

FileListC::~FileListC()
{
    // A list with an owner shares its entries with another list, so it must not release them.
    if (get_owner()) return;
    for (FileHandleC* handle : entries_) {
        if (ImportableC* importable = handle->get_importable()) importable->release();
        handle->release();
    }
}

void FileListC::copy(EditableObjectC* other)
{
    auto* source = dynamic_cast<FileListC*>(other);
    // Only the pointer vector is copied, so both lists then point at the same handles.
    if (source && source != this) entries_ = source->entries_;
}

FileHandleC* FileListC::add_file(ImportableC* importable, FileHandleC* parent)
{
    auto* handle = new FileHandleC();
    handle->set_importable(importable);
    handle->set_parent(parent);
    // The back pointer lets the importable's change notices reach the handle and its referrers.
    if (importable) importable->set_file_handle(handle);
    entries_.push_back(handle);
    // With a collector, the importable's creation is recorded before the handle's.
    if (UndoC* undo = get_undo()) {
        if (importable) undo->add_object(importable, UndoC::kCreated);
        undo->add_object(handle, UndoC::kCreated);
    }
    return handle;
}

FileHandleC* FileListC::add_folder(std::string_view name, FileHandleC* parent)
{
    auto* handle = new FileHandleC();
    handle->set_name(name);
    handle->set_entry_flags(FileHandleC::kFolder);
    handle->set_parent(parent);
    entries_.push_back(handle);
    if (UndoC* undo = get_undo()) undo->add_object(handle, UndoC::kCreated);
    return handle;
}

bool FileListC::renew_file(int index, const char* path, bool copy_old, DemoInterfaceC* demo)
{
    UndoC* undo = get_undo();
    FileHandleC* handle = get_file(index);
    if (!undo || !handle) return false;
    ImportableC* old_importable = handle->get_importable();
    // A folder has no importable, so renewing it fails.
    if (!old_importable) return false;
    auto* fresh = dynamic_cast<ImportableC*>(old_importable->create());
    if (!fresh) return false;
    // The old file name must be read before anything can change it.
    const std::string source = path ? path : (old_importable->get_file_name() ? old_importable->get_file_name() : "");
    // With copy_old the fresh asset first takes the old one's data, then imports over it;
    // replace_file passes false, so nothing of the old asset is kept.
    if (copy_old) fresh->copy(old_importable);
    fresh->import_file(source.c_str());
    fresh->initialise(1, demo);
    // The old importable is recorded as deleted rather than released here.
    undo->add_object(old_importable, UndoC::kDeleted);
    undo->add_object(fresh, UndoC::kCreated);
    // The swap runs between begin_editing and set_undo(previous), so the handle's earlier undo
    // setting comes back afterwards.
    UndoC* previous = handle->begin_editing(undo);
    handle->set_importable(fresh);
    fresh->set_file_handle(handle);
    handle->set_undo(previous);
    return true;
}

bool FileListC::reload_file(int index, DemoInterfaceC* demo)
{
    return renew_file(index, nullptr, true, demo);
}

bool FileListC::replace_file(int index, const char* path, DemoInterfaceC* demo)
{
    // A null path fails at once instead of falling back to the old file name as reload does.
    return path && renew_file(index, path, false, demo);
}

ImportableC* FileListC::import_file(const char*, uint32_t, uint32_t)
{
    return nullptr;
}

FileHandleC* FileListC::get_file(int index) const
{
    if (index < 0 || index >= get_file_count()) return nullptr;
    return entries_[static_cast<size_t>(index)];
}

FileHandleC* FileListC::find_file(const ImportableC* importable) const
{
    if (!importable) return nullptr;
    for (FileHandleC* handle : entries_) {
        const ImportableC* candidate = handle->get_importable();
        if (candidate && candidate->equals(importable)) return handle;
    }
    return nullptr;
}

void FileListC::remove_file_pointer(FileHandleC* handle)
{
    // Only the first matching entry is removed, and a handle not in the list changes nothing.
    for (int i = 0; i < get_file_count(); ++i)
        if (entries_[static_cast<size_t>(i)] == handle) {
            remove_file(i);
            return;
        }
}

void FileListC::remove_file(int index)
{
    FileHandleC* handle = get_file(index);
    if (!handle) return;
    // The entry leaves the vector first, so the parent scan below never visits the handle itself.
    entries_.erase(entries_.begin() + index);
    ImportableC* importable = handle->get_importable();
    if (UndoC* undo = get_undo()) {
        if (importable) undo->add_object(importable, UndoC::kDeleted);
        undo->add_object(handle, UndoC::kDeleted);
    } else {
        // Nothing can bring the entry back: whatever still points at the handle lets go of it
        // before it is released.
        handle->drop_references();
        // Entries inside the removed folder become top-level rather than keep a parent pointer to
        // a released handle.
        for (FileHandleC* entry : entries_)
            if (entry->get_parent() == handle) entry->set_parent(nullptr);
        if (importable) importable->release();
        handle->release();
    }
}

int FileListC::configure_file(int index)
{
    UndoC* undo = get_undo();
    FileHandleC* handle = get_file(index);
    // Returns 1 when there is no collector or no entry, 0 for an entry without an importable, and
    // otherwise whether configure succeeded.
    if (!undo || !handle) return 1;
    ImportableC* importable = handle->get_importable();
    if (!importable) return 0;
    UndoC* previous = importable->begin_editing(undo);
    const int result = importable->configure() ? 1 : 0;
    importable->set_undo(previous);
    return result;
}

}  // namespace lumivera
