/*
 * Holds imported files, each with an optional slot for its handle, until add_to appends them to a
 * file list; the destructor releases those still held.
 */
#include "describe/added_files.h"

#include "timeline/file_list.h"
#include "timeline/importable.h"

namespace lumivera {

AddedFiles::~AddedFiles()
{
    for (const Pending& file : pending_) file.importable->release();
}

void AddedFiles::add(ImportableC* importable, FileHandleC** slot)
{
    pending_.push_back({importable, slot});
}

void AddedFiles::add_to(FileListC& list)
{
    // The vector is emptied before appending, so the destructor never releases files the list now
    // owns.
    std::vector<Pending> files = std::move(pending_);
    pending_.clear();
    for (const Pending& file : files) {
        FileHandleC* handle = list.add_file(file.importable, nullptr);
        if (file.slot) *file.slot = handle;
    }
}

}  // namespace lumivera
