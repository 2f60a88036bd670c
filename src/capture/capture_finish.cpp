/*
 * Finishes one document's capture, run as its own process after the parts are rendered. It
 * rebuilds the same plan from the options, hashes and loads the document, runs this executable's
 * join on the parts, and writes the thumbnail. Then, last, it writes the JSON record, and only
 * after that deletes the parts. The record goes last because capture_is_complete takes a record
 * with a matching digest, size and fps as a finished capture, and any failure before it leaves the
 * parts in place. Exit 2 means bad options, 1 any other failure, 0 success.
 */
#include "capture/capture_finish.h"

#include "plugins/builtin_classes.h"
#include "platform/diagnostics.h"
#include "app/load_messages.h"
#include "app/music_clock.h"
#include "capture/capture_plan.h"
#include "capture/child_process.h"
#include "capture/thumbnail.h"
#include "core/class_registry.h"
#include "platform/atomic_file.h"
#include "platform/sha256.h"
#include "platform/video_join.h"
#include "platform/video_part_tags.h"
#include "timeline/composition.h"
#include "timeline/document.h"
#include "timeline/effect.h"
#include "timeline/layer.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <ostream>
#include <set>

namespace lumivera {

namespace {

namespace fs = std::filesystem;

// The value of the first tag with this key, or empty.
std::string tag(const VideoPartFacts& facts, const char* name)
{
    for (const auto& [key, value] : facts.tags)
        if (key == name) return value;
    return {};
}

int positive_or(int value, int fallback)
{
    return value > 0 ? value : fallback;
}

// What an archive wants to know of a captured demo, beside its video.
nlohmann::json capture_record(const Document& document, const std::string& digest, const VideoPartFacts& part,
                              int64_t frames)
{
    const CompositionC& composition = document.get_composition();
    // Tempo fields of zero or less are recorded as their defaults, and the rate is computed from
    // those.
    const int bpm = positive_or(composition.get_beats_per_minute(), CompositionC::kDefaultBeatsPerMinute);
    const int divisions = positive_or(composition.get_beat_divisions(), CompositionC::kDefaultBeatDivisions);
    const double ticks_per_second = MusicClock::clock_rate(bpm, divisions);
    nlohmann::json markers = nlohmann::json::array();
    for (int i = 0; i < composition.get_marker_count(); ++i)
        if (const CompositionMarker* marker = composition.get_marker(i))
            markers.push_back(
                {{"name", marker->name}, {"ticks", marker->key}, {"seconds", double(marker->key) / ticks_per_second}});
    // A std::set drops repeated class names and sorts them; it becomes a JSON array.
    std::set<std::string> classes;
    for (int i = 0; i < composition.get_layer_count(); ++i)
        if (const LayerC* layer = composition.get_layer(i))
            for (int j = 0; j < layer->get_effect_count(); ++j)
                if (const EffectC* effect = layer->get_effect(j); effect && effect->get_class_name())
                    classes.insert(effect->get_class_name());
    // Size, fps and soundtrack come from the tags of part 1; frames come from the joined video.
    const std::string soundtrack = tag(part, part_tags::kSoundtrack);
    const std::string size = tag(part, part_tags::kSize);
    // "1280x720" gives width 1280 and height 720; without an x the height is 0, and an empty tag
    // gives 0 for both.
    const size_t cross = size.find('x');
    return {
        {"sha256", digest},
        {"length_seconds", double(composition.get_length()) / ticks_per_second},
        {"length_ticks", composition.get_length()},
        {"tempo", {{"beats_per_minute", bpm}, {"beat_divisions", divisions}, {"ticks_per_second", ticks_per_second}}},
        {"markers", markers},
        {"classes", classes},
        {"soundtrack", soundtrack.empty() ? nlohmann::json(nullptr) : nlohmann::json(soundtrack)},
        {"size", size},
        {"width", std::atoi(size.substr(0, cross).c_str())},
        {"height", cross == std::string::npos ? 0 : std::atoi(size.substr(cross + 1).c_str())},
        {"fps", std::strtod(tag(part, part_tags::kFps).c_str(), nullptr)},
        {"frames", frames},
    };
}

}  // namespace

int run_capture_finish(const CaptureFinishOptions& options, std::ostream& err)
{
    const Diagnostics diagnostics(err, "capture-finish");
    CaptureSettings settings{options.out, options.parts, options.size, options.fps};
    std::vector<DocumentPlan> plans;
    std::string error;
    // parts is checked first and short-circuits, so its own message shows while error is empty; a
    // planning error is shown as given.
    if (options.parts < 1 || !plan_capture({options.document}, settings, plans, error)) {
        diagnostics.say(error.empty() ? "--parts wants 1 or more" : error);
        return 2;
    }
    const DocumentPlan& plan = plans.front();
    // The digest is of the document as it is now, which capture_is_complete compares against
    // later.
    const std::string digest = sha256_of_file(plan.document, error);
    if (digest.empty()) {
        diagnostics.say(error);
        return 1;
    }
    ClassRegistryC registry;
    // Every built-in class is registered so that the load can resolve each effect.
    register_all_classes(registry);
    LoadMessages messages(diagnostics);
    Document document(registry, messages.sink());
    const int loaded = document.load(plan.document.string());
    messages.report(plan.document.string(), document, loaded);
    if (loaded != 0) return 1;

    VideoPartFacts part;
    // Part 1's facts carry the size, fps and soundtrack tags for the record.
    if (!read_video_part(plan.part(1), part, error)) {
        diagnostics.say(error);
        return 1;
    }
    // The join runs as a child of this same executable: join DOCUMENT PART... --video VIDEO, with
    // the parts in order.
    std::vector<std::string> join = {own_executable().string(), "join", plan.document.string()};
    for (int k = 1; k <= plan.parts; ++k) join.push_back(plan.part(k).string());
    join.insert(join.end(), {"--video", plan.video().string()});
    if (const ChildResult joined = run_child(join); joined.code != 0) {
        diagnostics.say(plan.name + ": the join failed (exit " + std::to_string(joined.code) + ")");
        return 1;
    }
    VideoPartFacts whole;
    if (!read_video_part(plan.video(), whole, error)) {
        diagnostics.say(error);
        return 1;
    }
    if (!write_thumbnail(plan.document, plan.thumbnail(), {}, error)) {
        diagnostics.say(plan.name + ": " + error);
        return 1;
    }
    const std::string record = capture_record(document, digest, part, whole.frames).dump(2) + "\n";
    // The record goes through a temporary file given by write_atomically; the stream is closed
    // before it is checked, so a failed flush counts as a failure.
    if (!write_atomically(
            plan.record(),
            [&](const std::string& temporary) {
                std::ofstream out(temporary, std::ios::binary);
                out << record;
                out.close();
                if (!out) error = "cannot write " + plan.record().string();
                return bool(out);
            },
            error)) {
        diagnostics.say(error);
        return 1;
    }
    std::error_code ignored;
    // Removal failures are ignored: the capture is complete once the record is written.
    for (int k = 1; k <= plan.parts; ++k) fs::remove(plan.part(k), ignored);
    diagnostics.say(plan.name + ": " + std::to_string(whole.frames) + " frames in " + plan.video().string());
    return 0;
}

}  // namespace lumivera
