/*
 * Builds a JSON description into a private temporary folder and tells when it must be built again.
 * The constructor makes the folder and watches only the description. Each build() first reads the
 * description afresh for strings naming regular files and stamps every watched file, then builds
 * into a new file in the folder. changed() compares fresh stamps of the same list against the
 * stored ones. The list and the stamps are shared state that build() renews, so changed() measures
 * against what the last build read.
 */
#include "cli/play_watch.h"

#include "platform/diagnostics.h"
#include "cli/build.h"
#include "platform/asset_file.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <string_view>
#include <system_error>

namespace lumivera {

namespace fs = std::filesystem;

namespace {

// Strings of a description that could be paths, however deep; a description that names more
// files than this is not one a person edits.
constexpr size_t kMaxNamedFiles = 4096;
// Longer strings are skipped rather than cut, as are empty ones.
constexpr size_t kMaxPathLength = 4096;

// Depth first; once the cap is reached, every later value returns at once, so at most
// kMaxNamedFiles strings are kept.
void collect_strings(const nlohmann::json& value, std::vector<std::string>& strings)
{
    if (strings.size() >= kMaxNamedFiles) return;
    if (value.is_string()) {
        if (const auto& text = value.get_ref<const std::string&>(); !text.empty() && text.size() <= kMaxPathLength)
            strings.push_back(text);
    } else if (value.is_structured()) {
        // Iterating an object yields its values, so keys are never collected.
        for (const auto& item : value) collect_strings(item, strings);
    }
}

// The folder built documents go to, made anew; empty when none can be made.
fs::path make_build_folder()
{
    std::error_code error;
    std::string pattern = (fs::temp_directory_path(error) / "lumivera-watch-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place with a unique name and makes the folder; if there is no
    // temporary directory or mkdtemp fails, the empty path makes build() refuse.
    if (error || !mkdtemp(pattern.data())) return {};
    return pattern;
}

}  // namespace

DescriptionWatch::DescriptionWatch(fs::path description, const Diagnostics& diagnostics)
    : description_(std::move(description)), diagnostics_(diagnostics), folder_(make_build_folder())
{
    // Before the first build, changed() watches only the description.
    watched_ = {description_};
}

DescriptionWatch::~DescriptionWatch()
{
    std::error_code ignored;
    // Removes every built document along with the folder.
    if (!folder_.empty()) fs::remove_all(folder_, ignored);
}

std::map<fs::path, DescriptionWatch::Stamp> DescriptionWatch::take_stamps() const
{
    std::map<fs::path, Stamp> stamps;
    for (const fs::path& path : watched_) {
        std::error_code error;
        const auto time = fs::last_write_time(path, error);
        const auto size = error ? 0 : fs::file_size(path, error);
        // A missing or unreadable file gets the default stamp, so a file appearing or going
        // differs from its earlier stamp.
        stamps[path] = error ? Stamp{} : Stamp{time, size};
    }
    return stamps;
}

void DescriptionWatch::collect_named_files()
{
    std::string text;
    std::string error;
    nlohmann::json description;
    if (!read_asset_file(description_, kMaxDescriptionFileBytes, text, error)) return;
    description = nlohmann::json::parse(text, nullptr, false);
    // An unreadable or invalid description keeps the previous list, so the files it named stay
    // watched.
    if (description.is_discarded()) return;
    std::vector<std::string> strings;
    collect_strings(description, strings);
    // Rebuilt from scratch so that files no longer named stop being watched.
    watched_ = {description_};
    const fs::path base = description_.parent_path();
    for (const std::string& name : strings) {
        std::error_code absent;
        // An absolute name replaces the base, so absolute paths are checked as they are.
        const fs::path path = base / fs::path(name);
        if (fs::is_regular_file(path, absent)) watched_.push_back(path);
    }
}

bool DescriptionWatch::build(std::string& error)
{
    // What the build reads is what the next change is measured against.
    collect_named_files();
    // Stamped before building, so an edit made during the build still shows up in the next
    // changed().
    stamps_ = take_stamps();
    if (folder_.empty()) {
        error = "no folder for the built document in " + fs::temp_directory_path().string();
        return false;
    }
    // Numbered names (build1.dmo, build2.dmo, …) keep the last good document intact until this one
    // succeeds.
    const fs::path output = folder_ / ("build" + std::to_string(++builds_) + ".dmo");
    // The build's messages (a refusal, or warnings), said in the player's voice.
    std::vector<Diagnostic> messages;
    const Diagnostics kept([&messages](const Diagnostic& message) { messages.push_back(message); }, "build");
    // Messages are held back: a refusal yields only the first, a success passes all of them on.
    if (run_build({description_.string(), output.string()}, kept) != 0) {
        error = messages.empty() ? "the description does not build" : messages.front().line();
        return false;
    }
    for (const Diagnostic& message : messages) diagnostics_.report(message);
    std::error_code ignored;
    if (!document_.empty()) {
        // The previous document goes, with the .mp3 of the same name beside it.
        fs::remove(document_, ignored);
        fs::remove(fs::path(document_).replace_extension(".mp3"), ignored);
    }
    document_ = output;
    return true;
}

bool DescriptionWatch::changed()
{
    auto stamps = take_stamps();
    if (stamps == stamps_) return false;
    // Stamps are replaced only on a change, so one edit answers true once.
    stamps_ = std::move(stamps);
    return true;
}

}  // namespace lumivera
