#pragma once

#include "core/class_ids.h"
#include "core/object.h"

namespace lumivera {

class ChunkReaderC;
class ChunkWriterC;
class UndoC;

// Base of everything a document stores. Editing works with restore copies: an object made with
// an owner that holds (and shares, without owning) the state of the object it was made from.
class EditableObjectC : public ObjectC {
public:
    EditableObjectC() = default;

    // A new default instance of the same class whose owner is `owner`.
    virtual EditableObjectC* create_with_owner(EditableObjectC* owner);
    // Replaces this object's whole state with a deep copy of `other` (same class).
    virtual void copy(EditableObjectC* other) { (void)other; }
    // Takes back the state kept in `other`, a restore copy of this object.
    virtual void restore(EditableObjectC* other) { (void)other; }
    virtual EditableObjectC* clone();
    virtual EditableObjectC* make_restore_copy();
    virtual EditableObjectC* get_owner() const { return owner_; }
    virtual ClassId get_base_class_id() const { return base_class::kEditableObject; }
    // Tells whatever observes this object that `changed` (this object or one it holds) changed.
    virtual int notify_changed(EditableObjectC* changed = nullptr, uint32_t detail = 0);
    // Stores `undo` and returns the previous collector; a new collector gets a restore copy.
    virtual UndoC* begin_editing(UndoC* undo);
    virtual void set_undo(UndoC* undo) { undo_ = undo; }
    virtual UndoC* get_undo() const { return undo_; }
    virtual int save(ChunkWriterC& writer);
    virtual int load(ChunkReaderC& reader);

protected:
    void set_owner(EditableObjectC* owner) { owner_ = owner; }

private:
    EditableObjectC* owner_ = nullptr;
    UndoC* undo_ = nullptr;
};

}  // namespace lumivera
