/*
 * Keeps what one edit changed so it can be undone and redone. Undo first asks each copy's owner
 * for a snapshot of its current state (the redo copies), then restores the saved copies. Both undo
 * and redo toggle every recorded object between live and deleted. The destructor releases the
 * copies and the objects held as deleted.
 */
#include "core/undo.h"

#include "core/editable_object.h"

namespace lumivera {

UndoC::~UndoC()
{
    for (EditableObjectC* copy : restore_copies_) copy->release();
    for (EditableObjectC* copy : redo_copies_) copy->release();
    for (const Recorded& entry : recorded_)
        if (entry.deleted == 1) entry.object->release();
}

void UndoC::undo()
{
    if (undone_) return;
    // Redo copies are all taken before any restore, so they hold the state the edit left.
    for (EditableObjectC* copy : restore_copies_) {
        if (EditableObjectC* owner = copy->get_owner())
            if (EditableObjectC* redo = owner->make_restore_copy()) redo_copies_.push_back(redo);
    }
    // Restoring in reverse order means that when one owner gave several copies, the one added
    // first is applied last and wins.
    for (auto it = restore_copies_.rbegin(); it != restore_copies_.rend(); ++it)
        if (EditableObjectC* owner = (*it)->get_owner()) owner->restore(*it);
    undone_ = true;
    flip_recorded();
}

void UndoC::redo()
{
    if (!undone_) return;
    for (EditableObjectC* copy : redo_copies_)
        if (EditableObjectC* owner = copy->get_owner()) owner->restore(copy);
    flip_recorded();
}

void UndoC::flip_recorded()
{
    for (Recorded& entry : recorded_) {
        entry.deleted = static_cast<unsigned char>(1 - entry.deleted);
        // Flags become 1 for a live object and 0 for a deleted one; a created entry (0) becomes
        // deleted (1) on undo and gets set_flags(0).
        entry.object->set_flags(1u - entry.deleted);
    }
}

void UndoC::add_restore_copy(EditableObjectC* copy)
{
    restore_copies_.push_back(copy);
}

void UndoC::add_object(EditableObjectC* object, int how)
{
    if (how == kDeleted) {
        recorded_.push_back({object, 1});
        object->set_flags(0);
    } else if (how == kCreated) {
        recorded_.push_back({object, 0});
    }
}

}  // namespace lumivera
