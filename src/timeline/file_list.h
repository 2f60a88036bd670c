#pragma once

#include "core/editable_object.h"
#include "core/class_ids.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace lumivera {

class DemoInterfaceC;
class FileHandleC;
class ImportableC;

// Every imported asset of the document, each wrapped in a FileHandleC, plus folder entries.
// The list owns the handles and the importables: destroying it releases, entry by entry, the
// importable and then the handle (a restore copy releases nothing).
class FileListC : public EditableObjectC {
public:
    FileListC() = default;
    ~FileListC() override;

    ObjectC* create() override { return new FileListC(); }
    // Both share the other list's entries.
    void copy(EditableObjectC* other) override;
    void restore(EditableObjectC* other) override { copy(other); }
    ClassId get_base_class_id() const override { return base_class::kFileList; }

    // Appends an entry for `importable` (owned from now on) and points the importable at it.
    virtual FileHandleC* add_file(ImportableC* importable, FileHandleC* parent);
    virtual FileHandleC* add_folder(std::string_view name, FileHandleC* parent);
    virtual int get_file_count() const { return static_cast<int>(entries_.size()); }
    // Editor operations: they act only while an undo collector is attached. Each makes a new
    // importable of the entry's class and imports it again (from its own file, or from `path`).
    virtual bool reload_file(int index, DemoInterfaceC* demo);
    virtual bool replace_file(int index, const char* path, DemoInterfaceC* demo);
    // The player imports nothing from files: always null.
    virtual ImportableC* import_file(const char* path, uint32_t first, uint32_t second);
    // Null for an index out of range.
    virtual FileHandleC* get_file(int index) const;
    // The first entry whose importable equals `importable` (same class and file name).
    virtual FileHandleC* find_file(const ImportableC* importable) const;
    virtual void remove_file_pointer(FileHandleC* handle);
    // Takes the entry out of the list. An attached undo collector keeps the importable and the
    // handle; without one they are released, since nothing else owns them.
    virtual void remove_file(int index);
    // Editor operation: the importable's settings step while an undo collector is attached.
    virtual int configure_file(int index);

private:
    bool renew_file(int index, const char* path, bool copy_old, DemoInterfaceC* demo);

    std::vector<FileHandleC*> entries_;
};

}  // namespace lumivera
