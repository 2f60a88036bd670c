/*
 * Finds the folder that holds the player's own files: first the executable's folder, read from
 * /proc/self/exe, then an installed share folder two levels above it.
 */
#include "cli/default_files.h"

#include "app/entry_point.h"

#include <filesystem>

namespace lumivera {

namespace fs = std::filesystem;

std::string executable_directory()
{
    std::error_code error;
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string("./") : module_directory(executable.string());
}

std::string player_files_directory()
{
    const std::string beside = executable_directory();
    std::error_code error;
    if (fs::exists(fs::path(beside) / kDocumentFileName, error)) return beside;
    // For beside "/usr/bin/", the first parent_path only drops the trailing separator and the
    // second gives "/usr", so this is "/usr/share/lumivera/"; the empty last part keeps the
    // trailing separator.
    const fs::path installed = fs::path(beside).parent_path().parent_path() / "share" / "lumivera" / "";
    if (fs::exists(installed / kDocumentFileName, error)) return installed.string();
    return beside;
}

}  // namespace lumivera
