/*
 * Supplies what imported assets share: forwarding change notices to their file handle, registering
 * with the handles of other entries they use, and comparing two assets by class and file name.
 */
#include "timeline/importable.h"

#include "timeline/file_handle.h"

#include <cstring>

namespace lumivera {

int ImportableC::notify_changed(EditableObjectC*, uint32_t)
{
    return file_handle_ ? file_handle_->notify_changed(this, 0) : 0;
}

void ImportableC::initialise(int reason, DemoInterfaceC* demo)
{
    (void)reason;
    if (demo) demo_ = demo;
}

void ImportableC::update_file_references()
{
    const int count = get_referenced_file_count();
    for (int i = 0; i < count; ++i)
        if (FileHandleC* handle = get_referenced_file(i)) handle->add_reference(this);
}

bool ImportableC::equals(const ImportableC* other) const
{
    if (!other) return false;
    if (other == this) return true;
    if (get_class_id() != other->get_class_id()) return false;
    const char* mine = get_file_name();
    const char* theirs = other->get_file_name();
    // A null file name counts as empty, so two same-class assets without names compare equal.
    return std::strcmp(mine ? mine : "", theirs ? theirs : "") == 0;
}

}  // namespace lumivera
