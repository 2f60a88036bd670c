#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace lumivera {

class Diagnostics;

// The documents `play DESC.json --watch` plays: the description built into a folder of its own
// (removed with this), built again when the description or a file it names changes. A file it
// names is any string of the description that is the path of a regular file, as is or relative to
// the description's folder, so that pictures, models and their textures beside them count.
class DescriptionWatch {
public:
    // `diagnostics` hears what each build says besides its refusal, in the player's voice.
    DescriptionWatch(std::filesystem::path description, const Diagnostics& diagnostics);
    ~DescriptionWatch();
    DescriptionWatch(const DescriptionWatch&) = delete;
    DescriptionWatch& operator=(const DescriptionWatch&) = delete;

    // Builds the description; true when it built, and document() is then the new document.
    // Otherwise `error` is the build's one line (without the command's prefix) and document()
    // stays the last good one.
    bool build(std::string& error);
    // Whether the description or a file it names changed (or appeared or went) since the last
    // build or the last time this answered true.
    bool changed();
    // The last document that built; empty before the first.
    const std::filesystem::path& document() const { return document_; }

private:
    // Modification time and size, or nothing for a file that is not there.
    using Stamp = std::pair<std::filesystem::file_time_type, uintmax_t>;
    std::map<std::filesystem::path, Stamp> take_stamps() const;
    void collect_named_files();

    std::filesystem::path description_;
    const Diagnostics& diagnostics_;
    std::filesystem::path folder_;
    std::filesystem::path document_;
    std::vector<std::filesystem::path> watched_;
    std::map<std::filesystem::path, Stamp> stamps_;
    int builds_ = 0;
};

}  // namespace lumivera
