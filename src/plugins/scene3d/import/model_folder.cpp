#include "plugins/scene3d/import/model_folder.h"

#include "platform/asset_file.h"

#include <algorithm>
#include <system_error>

namespace lumivera {

namespace fs = std::filesystem;

namespace {

// Whether `path` is `folder` or lies below it; both absolute and normal.
bool inside(const fs::path& path, const fs::path& folder)
{
    const auto [folder_end, path_at] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    // A trailing separator makes an empty last element of the folder, which matches anything.
    return folder_end == folder.end() || (std::next(folder_end) == folder.end() && folder_end->empty());
}

}  // namespace

ModelFolder::ModelFolder(const fs::path& model) : model_(model)
{
    std::error_code error;
    folder_ = fs::absolute(model, error).parent_path().lexically_normal();
    canonical_folder_ = fs::weakly_canonical(folder_, error);
    if (error) canonical_folder_ = folder_;
}

std::optional<std::string> ModelFolder::refusal(const fs::path& file, uint64_t max_bytes) const
{
    if (file.is_absolute() ? !inside(file.lexically_normal(), folder_)
                           : !inside((folder_ / file).lexically_normal(), folder_))
        return std::string("outside the model's folder");
    const fs::path where = file.is_absolute() ? file : folder_ / file;
    std::error_code error;
    if (!fs::exists(fs::symlink_status(where, error))) return std::nullopt;
    const fs::path target = fs::weakly_canonical(where, error);
    if (error || !inside(target, canonical_folder_))
        return std::string("a symbolic link that leads outside the model's folder");
    uint64_t size = 0;
    std::string problem;
    if (!check_asset_file(where, max_bytes, size, problem)) {
        // The check names the path itself; the caller names it already.
        const std::string prefix = where.string() + ": ";
        return problem.rfind(prefix, 0) == 0 ? problem.substr(prefix.size()) : problem;
    }
    return std::nullopt;
}

std::string ModelFolder::refused(const std::string& requested, const std::string& problem) const
{
    return model_.string() + ": refuses to read \"" + requested + "\": " + problem;
}

}  // namespace lumivera
