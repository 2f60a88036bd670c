/*
 * Builds cloning and undo on the virtual create, copy and restore: clone copies this state into a
 * fresh instance, a restore copy is created with this object as owner and takes its state through
 * restore, and begin_editing gives such a copy to each non-null collector.
 */
#include "core/editable_object.h"

#include "core/undo.h"

namespace lumivera {

EditableObjectC* EditableObjectC::create_with_owner(EditableObjectC* owner)
{
    auto* object = static_cast<EditableObjectC*>(create());
    if (object) object->set_owner(owner);
    return object;
}

EditableObjectC* EditableObjectC::clone()
{
    auto* object = static_cast<EditableObjectC*>(create());
    if (object) object->copy(this);
    return object;
}

EditableObjectC* EditableObjectC::make_restore_copy()
{
    EditableObjectC* object = create_with_owner(this);
    if (object) object->restore(this);
    return object;
}

int EditableObjectC::notify_changed(EditableObjectC*, uint32_t)
{
    return 0;
}

UndoC* EditableObjectC::begin_editing(UndoC* undo)
{
    UndoC* previous = undo_;
    undo_ = undo;
    // A null collector only clears the field.
    if (undo) {
        if (EditableObjectC* copy = make_restore_copy()) undo->add_restore_copy(copy);
    }
    return previous;
}

int EditableObjectC::save(ChunkWriterC&)
{
    return 0;
}

int EditableObjectC::load(ChunkReaderC&)
{
    return 0;
}

}  // namespace lumivera
