/*
 * Keeps a file entry's referring objects, passes changes on to them and copies entry data between
 * a handle and its undo copy.
 */
#include "timeline/file_handle.h"

namespace lumivera {

void FileHandleC::copy(EditableObjectC* other)
{
    auto* source = dynamic_cast<FileHandleC*>(other);
    if (!source || source == this) return;
    reference_count_ = source->reference_count_;
    importable_ = source->importable_;
    parent_ = source->parent_;
    entry_flags_ = source->entry_flags_;
    name_ = source->name_;
}

int FileHandleC::notify_changed(EditableObjectC*, uint32_t)
{
    for (EditableObjectC* object : references_)
        if (object) object->notify_changed(this, 0);
    return 0;
}

void FileHandleC::add_reference(EditableObjectC* object)
{
    references_.push_back(object);
    ++reference_count_;
}

void FileHandleC::clear_references()
{
    references_.clear();
    reference_count_ = 0;
}

void FileHandleC::drop_references()
{
    // Only referrers that implement FileReferrer are asked to drop the handle, and get_reference
    // yields null for any index beyond the stored pointers.
    for (int i = 0; i < get_reference_count(); ++i)
        if (auto* referrer = dynamic_cast<FileReferrer*>(get_reference(i))) referrer->drop_file(this);
    clear_references();
}

EditableObjectC* FileHandleC::get_reference(int index) const
{
    if (index < 0 || index >= static_cast<int>(references_.size())) return nullptr;
    return references_[static_cast<size_t>(index)];
}

}  // namespace lumivera
