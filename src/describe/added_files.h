#pragma once

#include <vector>

namespace lumivera {

class FileHandleC;
class FileListC;
class ImportableC;

// Files an import brings along, such as the pictures a 3D scene's materials show. They join the
// file list after every entry of the description, so the positions the description gives stay
// as written; each file's handle is then written into the slot given with it.
class AddedFiles {
public:
    AddedFiles() = default;
    // Releases the files that never joined a list.
    ~AddedFiles();
    AddedFiles(const AddedFiles&) = delete;
    AddedFiles& operator=(const AddedFiles&) = delete;

    // Takes `importable` (the list will own it); `slot` receives its handle, or may be null.
    void add(ImportableC* importable, FileHandleC** slot);
    // Appends the files to `list` in the order they were added.
    void add_to(FileListC& list);

private:
    struct Pending {
        ImportableC* importable;
        FileHandleC** slot;
    };
    std::vector<Pending> pending_;
};

}  // namespace lumivera
