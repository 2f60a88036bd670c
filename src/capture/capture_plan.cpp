/*
 * Names every file of a document's capture and builds the command lines that make them.
 * plan_capture fixes each document's absolute path and output name. part_task and finish_task turn
 * a plan into runs of this executable's render and capture-finish, each logging into the work
 * folder. capture_is_complete checks an earlier record against the document's current digest and
 * the settings.
 */
#include "capture/capture_plan.h"

#include "capture/child_process.h"
#include "platform/sha256.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <set>

namespace lumivera {

namespace fs = std::filesystem;

fs::path DocumentPlan::part(int k) const
{
    // Part 2 of 4 is part-2-of-4.mp4, so a capture split differently never reuses these parts.
    return work() / ("part-" + std::to_string(k) + "-of-" + std::to_string(parts) + ".mp4");
}

fs::path DocumentPlan::part_log(int k) const
{
    return work() / ("part-" + std::to_string(k) + "-of-" + std::to_string(parts) + ".log");
}

bool plan_capture(const std::vector<std::string>& documents, const CaptureSettings& settings,
                  std::vector<DocumentPlan>& plans, std::string& error)
{
    // On failure, plans keeps the documents planned before the faulty one.
    plans.clear();
    std::set<std::string> names;
    for (const std::string& document : documents) {
        DocumentPlan plan;
        std::error_code failed;
        // On failure, fs::absolute gives an empty path, whose empty stem is rejected below.
        plan.document = fs::absolute(document, failed).lexically_normal();
        plan.name = plan.document.stem().string();
        plan.out = settings.out;
        plan.parts = settings.parts;
        // "/x/.dmo" has the stem ".dmo" and is rejected.
        if (plan.name.empty() || plan.name[0] == '.') {
            error = document + ": a document name to name its video after is needed";
            return false;
        }
        // a/intro.dmo and b/intro.dmo both give intro and would share every output file.
        if (!names.insert(plan.name).second) {
            error = document + ": another document is also named " + plan.name + "; their files would be the same";
            return false;
        }
        plans.push_back(std::move(plan));
    }
    return true;
}

bool capture_is_complete(const DocumentPlan& plan, const CaptureSettings& settings)
{
    std::error_code failed;
    if (!fs::is_regular_file(plan.video(), failed) || !fs::is_regular_file(plan.thumbnail(), failed)) return false;
    std::ifstream in(plan.record());
    // Parsed without exceptions: a missing or broken record is discarded and fails is_object.
    const nlohmann::json record = nlohmann::json::parse(in, nullptr, false);
    if (!record.is_object()) return false;
    std::string error;
    const std::string digest = sha256_of_file(plan.document, error);
    const auto text = [&](const char* key) {
        // Empty for a missing or non-string field, which never equals the non-empty digest.
        return record.contains(key) && record[key].is_string() ? record[key].get<std::string>() : std::string();
    };
    if (digest.empty() || text("sha256") != digest) return false;
    if (!settings.size.empty() && text("size") != settings.size) return false;
    // Without an fps setting the record must say 30; the numbers are compared exactly.
    const double fps = settings.fps.empty() ? 30.0 : std::strtod(settings.fps.c_str(), nullptr);
    return record.contains("fps") && record["fps"].is_number() && record["fps"].get<double>() == fps;
}

namespace {

void add_render_settings(std::vector<std::string>& argv, const CaptureSettings& settings)
{
    if (!settings.size.empty()) argv.insert(argv.end(), {"--size", settings.size});
    if (!settings.fps.empty()) argv.insert(argv.end(), {"--fps", settings.fps});
}

}  // namespace

CaptureTask part_task(const DocumentPlan& plan, const CaptureSettings& settings, int k)
{
    CaptureTask task;
    // Part k of n is passed as "--part k/n", for example "2/4".
    task.argv = {own_executable().string(),
                 "render",
                 plan.document.string(),
                 "--video",
                 plan.part(k).string(),
                 "--part",
                 std::to_string(k) + "/" + std::to_string(plan.parts)};
    add_render_settings(task.argv, settings);
    task.log = plan.part_log(k);
    return task;
}

CaptureTask finish_task(const DocumentPlan& plan, const CaptureSettings& settings)
{
    CaptureTask task;
    // --parts lets capture-finish rebuild the same plan and so find the same part files.
    task.argv = {own_executable().string(), "capture-finish", plan.document.string(),    "--out",
                 plan.out.string(),         "--parts",        std::to_string(plan.parts)};
    add_render_settings(task.argv, settings);
    task.log = plan.finish_log();
    return task;
}

}  // namespace lumivera
