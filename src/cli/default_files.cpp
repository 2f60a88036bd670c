#include "cli/default_files.h"

#include "app/entry_point.h"

namespace lumivera {

std::string executable_directory()
{
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string("./") : module_directory(executable.string());
}

std::filesystem::path find_soundtrack(const std::filesystem::path& document, const std::string& given)
{
    if (!given.empty()) return given;
    std::error_code error;
    for (const std::filesystem::path& folder :
         {document.parent_path(), std::filesystem::path(executable_directory())}) {
        const std::filesystem::path candidate = folder / kMusicFileName;
        if (std::filesystem::is_regular_file(candidate, error)) return candidate;
    }
    return {};
}

}  // namespace lumivera
