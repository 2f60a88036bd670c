/*
 * Joins the video parts of a split render into one video with its sound. run_join hashes the
 * document, then has read_part check each part on its own: its tags, frame range, fps and start,
 * document digest, silence, first key frame and frame count. check_whole then compares every part
 * with the first, places each by its part number, requires the frame ranges to follow on from 0 to
 * the span's end, and leaves the records in part order. The sound is cut for the whole span from
 * the first part's start and fps, and join_video_parts writes the pictures with it. A signal
 * during the sound or the join ends the command with 128 + its number, and removes a video the
 * join already wrote.
 */
#include "cli/join.h"

#include "platform/diagnostics.h"
#include "app/soundtrack_clip.h"
#include "cli/exit_codes.h"
#include "cli/input_file.h"
#include "cli/render.h"
#include "cli/soundtrack_choice.h"
#include "platform/interrupt_signals.h"
#include "platform/sha256.h"
#include "platform/video_join.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>

namespace lumivera {

namespace {

namespace fs = std::filesystem;

// A part as its metadata describes it.
struct PartRecord {
    fs::path path;
    // The container's metadata tags, copied from facts.tags so that tag() can look them up by
    // name.
    std::map<std::string, std::string> tags;
    VideoPartFacts facts;
    RenderPart part;
    // The inclusive frame range of the frames tag; parse_range makes sure first <= last.
    size_t first = 0;
    size_t last = 0;
};

// Returns an empty string for a tag the part lacks. An empty frames tag then fails parse_range,
// and an empty fps fails the range check in read_part.
std::string tag(const PartRecord& record, const char* name)
{
    const auto found = record.tags.find(name);
    return found == record.tags.end() ? std::string() : found->second;
}

// "A-B" as two frame numbers, A <= B.
bool parse_range(const std::string& text, size_t& first, size_t& last)
{
    const size_t dash = text.find('-');
    // Refuses a missing, leading or trailing dash and any text over 24 characters. The loop below
    // also refuses a second dash: "1-2-3" fails on its second '-', "-3" fails on dash == 0, and
    // "5-3" fails first <= last.
    if (dash == std::string::npos || dash == 0 || dash + 1 == text.size() || text.size() > 24) return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (i != dash && (text[i] < '0' || text[i] > '9')) return false;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    // from_chars reports a value too large for size_t as an error rather than wrapping. Comparing
    // after_first and after_last makes each number fill its whole side of the dash.
    const auto [after_first, first_failed] = std::from_chars(begin, begin + dash, first);
    const auto [after_last, last_failed] = std::from_chars(begin + dash + 1, end, last);
    return first_failed == std::errc() && last_failed == std::errc() && after_first == begin + dash &&
           after_last == end && first <= last;
}

// What is wrong with a part on its own, or empty.
std::string read_part(const fs::path& path, const std::string& digest, PartRecord& record)
{
    record.path = path;
    std::string error;
    // An unreadable path is named before any attempt to parse it as a video.
    if (const std::string problem = input_file_problem(path.string()); !problem.empty()) return problem;
    if (!read_video_part(path, record.facts, error)) return error;
    for (const auto& [key, value] : record.facts.tags) record.tags[key] = value;
    const std::string name = path.string();
    using namespace part_tags;
    // Both the K/N part tag and the frames range must parse, or the file is not taken for a part
    // at all.
    if (!parse_render_part(tag(record, kPart), record.part) ||
        !parse_range(tag(record, kFrames), record.first, record.last))
        return name + ": not a part of a render (lumivera render --video --part K/N makes them)";
    // Hostile metadata stops here: a frame rate render itself would accept, a start within reason.
    const double fps = std::strtod(tag(record, kFps).c_str(), nullptr);
    const double start = std::strtod(tag(record, kStart).c_str(), nullptr);
    if (!(fps >= 0.001 && fps <= 1000.0) || !(start >= 0.0 && start < 1e9))
        return name + ": not a part of a render (its fps or start is not one)";
    // The part must carry the digest of the exact document file given on the command line.
    if (tag(record, kDocument) != digest) return name + ": a part of another document";
    if (record.facts.has_audio) return name + ": has sound; a part is pictures only";
    if (!record.facts.starts_on_key_frame) return name + ": does not start on a key frame";
    // For example, frames 100-199 give 100, and the video must hold exactly 100 frames. A negative
    // count is refused before the cast to size_t.
    const size_t frames = record.last - record.first + 1;
    if (record.facts.frames < 0 || size_t(record.facts.frames) != frames)
        return name + ": holds " + std::to_string(record.facts.frames) + " frames, not the " + std::to_string(frames) +
               " of frames " + tag(record, kFrames);
    return {};
}

// What keeps the parts, read one by one, from making one whole, naming the part; or empty.
std::string check_whole(std::vector<PartRecord>& records)
{
    using namespace part_tags;
    // The first part given is the reference every other part is compared with.
    const PartRecord& first = records.front();
    for (const PartRecord& record : records) {
        // A tag missing from both parts compares equal, since both sides are empty.
        for (const char* name : {kSpanFrames, kSize, kFps, kStart, kSettings, kSoundtrack})
            if (tag(record, name) != tag(first, name))
                return record.path.string() + ": rendered with other settings than " + first.path.string() + " (" +
                       name + " " + tag(record, name) + ", not " + tag(first, name) + ")";
        if (record.facts.stream != first.facts.stream)
            return record.path.string() + ": encoded with other settings than " + first.path.string();
        if (record.part.count != first.part.count)
            return record.path.string() + ": part " + tag(record, kPart) + ", not of " +
                   std::to_string(first.part.count);
    }
    const int count = first.part.count;
    // Indexed by the part number K, so slot 0 stays unused.
    std::vector<const PartRecord*> by_index(size_t(count) + 1, nullptr);
    for (const PartRecord& record : records) {
        const PartRecord*& slot = by_index[size_t(record.part.index)];
        // A filled slot means two files claim the same part number; both are named.
        if (slot)
            return record.path.string() + ": part " + tag(record, kPart) + " again (" + slot->path.string() + " is)";
        slot = &record;
    }
    // All parts agree on the span, checked by the loop above, so the first part's value stands for
    // all.
    const size_t span = std::strtoull(tag(first, kSpanFrames).c_str(), nullptr, 10);
    size_t next = 0;
    // Walks the parts in number order, and each must start where the previous one ended. For
    // example, 0-99 then 100-199 leaves next at 200.
    for (int k = 1; k <= count; ++k) {
        const PartRecord* record = by_index[size_t(k)];
        if (!record) return "part " + std::to_string(k) + "/" + std::to_string(count) + " is missing";
        if (record->first != next)
            return record->path.string() + ": starts at frame " + std::to_string(record->first) + ", not " +
                   std::to_string(next);
        next = record->last + 1;
    }
    // The last part must end on the span's final frame: with a span of 200, next must be 200.
    if (next != span)
        return by_index[size_t(count)]->path.string() + ": the span's frames go on to " + std::to_string(span);
    // Copies the records into part order, so run_join can take front() and back() as the first and
    // last in time.
    std::vector<PartRecord> ordered;
    for (int k = 1; k <= count; ++k) ordered.push_back(*by_index[size_t(k)]);
    records = std::move(ordered);
    return {};
}

}  // namespace

CLI::App* add_join_command(CLI::App& app, JoinOptions& options)
{
    CLI::App* join = app.add_subcommand(
        "join", "Put the parts of a split render (render --video --part K/N) together into one video with its sound");
    join->add_option("document", options.document, "Document the parts were rendered from")->required();
    join->add_option("parts", options.parts, "The parts, in any order")->required();
    join->add_option("--video", options.video, "The video to write")->required();
    join->add_option("--music", options.music,
                     "MP3 soundtrack for the sound (default: the one render finds beside the document)");
    return join;
}

int run_join(const JoinOptions& options, std::ostream& err)
{
    const Diagnostics diagnostics(err, "join");
    if (const std::string problem = input_file_problem(options.document); !problem.empty()) {
        diagnostics.say(problem);
        return kExitUnusable;
    }
    std::string error;
    // An empty digest means the file could not be hashed; `error` says why.
    const std::string digest = sha256_of_file(options.document, error);
    if (digest.empty()) {
        diagnostics.say(error);
        return kExitUnusable;
    }
    // Sized up front so that each part's record is filled in place; the first part that fails
    // stops the command.
    std::vector<PartRecord> records(options.parts.size());
    for (size_t i = 0; i < options.parts.size(); ++i) {
        if (const std::string problem = read_part(options.parts[i], digest, records[i]); !problem.empty()) {
            diagnostics.say(problem);
            return kExitUnusable;
        }
    }
    if (const std::string problem = check_whole(records); !problem.empty()) {
        diagnostics.say(problem);
        return kExitUnusable;
    }
    const PartRecord& first = records.front();
    // fps and start are equal across all parts (check_whole compared them), so the first part's
    // values hold for the whole span.
    const double fps = std::strtod(tag(first, part_tags::kFps).c_str(), nullptr);
    const double start = std::strtod(tag(first, part_tags::kStart).c_str(), nullptr);
    // The parts run from frame 0 without gaps, so the last frame + 1 is the span's frame count.
    const size_t frames = records.back().last + 1;

    // The sound for the whole span, cut as one render of it cuts it.
    const InterruptSignals signals;
    // Polled by soundtrack_clip, so a long decode can stop early on a signal.
    const auto stop_requested = [&signals] { return signals.received() != 0; };
    const SoundtrackChoice soundtrack(options.document, options.music);
    // Only a missing --music file is an error; with no soundtrack beside the document, the video
    // is written without sound.
    if (soundtrack.given_is_missing()) {
        diagnostics.say(soundtrack.describe());
        return kExitUnusable;
    }
    std::unique_ptr<AudioClip> audio;
    if (!soundtrack.path().empty()) {
        // The clip's length in seconds is frames / fps: 300 frames at 30 fps cut 10 seconds,
        // starting at `start`.
        audio = soundtrack_clip(soundtrack.path().string(), start, double(frames) / fps, error, stop_requested);
        if (!audio) {
            // A clip that failed because of a signal is reported as an interruption, not as an
            // error.
            if (stop_requested()) return signals.exit_code();
            diagnostics.say(error);
            return kExitUnusable;
        }
    }
    std::vector<fs::path> paths;
    for (const PartRecord& record : records) paths.push_back(record.path);
    if (!join_video_parts(paths, options.video, fps, std::move(audio), error)) {
        diagnostics.say(error);
        return kExitUnusable;
    }
    // A signal that arrived during the join discards the finished file, so no partial result is
    // left behind.
    if (stop_requested()) {
        std::error_code ignored;
        fs::remove(options.video, ignored);
        diagnostics.say("interrupted: no video written to " + options.video);
        return signals.exit_code();
    }
    diagnostics.say(std::to_string(frames) + " frames from " + std::to_string(records.size()) + " parts in " +
                    options.video +
                    (soundtrack.path().empty() ? ", without sound" : ", with " + soundtrack.path().string()));
    return kExitDone;
}

}  // namespace lumivera
