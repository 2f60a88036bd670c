#pragma once

#include <string>
#include <vector>

namespace lumivera {

class EditableObjectC;

// Collects what an edit changed so that it can be undone. The player never attaches one; the
// editing operations hand it restore copies and created or deleted objects.
class UndoC {
public:
    enum How { kDeleted = 1, kCreated = 2 };

    explicit UndoC(std::string name = {}) : name_(std::move(name)) {}
    UndoC(const UndoC&) = delete;
    UndoC& operator=(const UndoC&) = delete;
    virtual ~UndoC();

    virtual void undo();
    virtual void redo();
    virtual void add_restore_copy(EditableObjectC* copy);
    virtual void add_object(EditableObjectC* object, int how);
    virtual const std::string& get_name() const { return name_; }
    virtual bool is_undone() const { return undone_; }

private:
    struct Recorded {
        EditableObjectC* object;
        unsigned char deleted;  // 1 while the collector holds the object as deleted
    };
    void flip_recorded();

    std::vector<EditableObjectC*> restore_copies_;
    std::vector<EditableObjectC*> redo_copies_;
    std::vector<Recorded> recorded_;
    std::string name_;
    bool undone_ = false;
};

}  // namespace lumivera
