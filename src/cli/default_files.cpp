#include "cli/default_files.h"

#include "app/entry_point.h"

#include <filesystem>

namespace lumivera {

std::string executable_directory()
{
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string("./") : module_directory(executable.string());
}

}  // namespace lumivera
