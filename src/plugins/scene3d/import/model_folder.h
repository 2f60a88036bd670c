#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace lumivera {

// The folder a 3D file lives in, and what the file may read besides itself: its buffers, material
// libraries and textures come from whoever made the model, so they are read only when they lie in
// the model's folder or below it. The model's own path was chosen by the person building and is
// taken as it stands.
class ModelFolder {
public:
    explicit ModelFolder(const std::filesystem::path& model);

    // Why the model may not read `file` (a path the importer built, or one the model names, taken
    // relative to the model's folder), or nothing when it may: it must stay inside the folder as
    // written and once symbolic links are followed, and be a regular file of at most `max_bytes`
    // (an absent file is left to the reader's own message).
    std::optional<std::string> refusal(const std::filesystem::path& file, uint64_t max_bytes) const;

    // The message for a refusal: names the model and the path it asked for.
    std::string refused(const std::string& requested, const std::string& problem) const;

private:
    std::filesystem::path model_;
    std::filesystem::path folder_;            // absolute, lexically normal
    std::filesystem::path canonical_folder_;  // with its symbolic links followed
};

}  // namespace lumivera
