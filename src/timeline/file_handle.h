#pragma once

#include "core/editable_object.h"
#include "core/class_ids.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumivera {

class ImportableC;
class FileHandleC;

// What refers to a file entry from its own data and must let go of it when the entry is
// released for good (a file parameter, for its constant and its keys).
class FileReferrer {
public:
    virtual void drop_file(const FileHandleC* file) = 0;

protected:
    ~FileReferrer() = default;
};

// One entry of the file list: an imported asset or a folder. Parameters and keys that use the
// file register with the handle so that a change reaches them. The handle does not own the
// importable; the file list does.
class FileHandleC : public EditableObjectC {
public:
    static constexpr uint32_t kFolder = 1;  // entry flag

    FileHandleC() = default;

    ObjectC* create() override { return new FileHandleC(); }
    void copy(EditableObjectC* other) override;
    void restore(EditableObjectC* other) override { copy(other); }
    ClassId get_base_class_id() const override { return base_class::kFileHandle; }
    // Tells every referring object, in order.
    int notify_changed(EditableObjectC* changed = nullptr, uint32_t detail = 0) override;

    virtual ImportableC* get_importable() const { return importable_; }
    virtual void set_importable(ImportableC* importable) { importable_ = importable; }
    virtual int32_t get_index() const { return index_; }
    virtual void set_index(int32_t index) { index_ = index; }
    virtual void add_reference(EditableObjectC* object);
    virtual void clear_references();
    // Makes every referrer that keeps the handle in its own data forget it, then empties the
    // list: the handle is about to be released.
    void drop_references();
    virtual int32_t get_reference_count() const { return reference_count_; }
    virtual FileHandleC* get_parent() const { return parent_; }
    virtual void set_parent(FileHandleC* parent) { parent_ = parent; }
    virtual int32_t get_parent_index() const { return parent_index_; }
    virtual void set_parent_index(int32_t index) { parent_index_ = index; }
    virtual const char* get_name() const { return name_.c_str(); }
    virtual void set_name(std::string_view name) { name_ = name; }
    virtual void set_entry_flags(uint32_t flags) { entry_flags_ = flags; }
    virtual void add_entry_flags(uint32_t flags) { entry_flags_ |= flags; }
    virtual void remove_entry_flags(uint32_t flags) { entry_flags_ &= ~flags; }
    virtual void toggle_entry_flags(uint32_t flags) { entry_flags_ ^= flags; }
    virtual uint32_t get_entry_flags() const { return entry_flags_; }

    bool is_folder() const { return (entry_flags_ & kFolder) != 0; }
    EditableObjectC* get_reference(int index) const;

private:
    int32_t reference_count_ = 0;
    ImportableC* importable_ = nullptr;
    int32_t index_ = -1;
    FileHandleC* parent_ = nullptr;
    int32_t parent_index_ = -1;
    uint32_t entry_flags_ = 0;
    std::string name_;
    std::vector<EditableObjectC*> references_;
};

}  // namespace lumivera
