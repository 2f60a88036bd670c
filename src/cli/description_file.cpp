/*
 * Turns a JSON description into a document, checks that its optional soundtrack decodes as MP3,
 * and places that soundtrack beside the written document. build_description_file runs first and
 * yields the soundtrack's path. Before the output is written, soundtrack_clash is asked about it,
 * and after writing, copy_soundtrack is called. Both share soundtrack_copy's rule that the copy
 * takes the output's name with ".mp3".
 */
#include "cli/description_file.h"

#include "platform/diagnostics.h"
#include "cli/build.h"
#include "cli/input_file.h"
#include "describe/json_parse.h"
#include "describe/json_path.h"
#include "docfile/chunk_writer.h"
#include "platform/asset_file.h"
#include "platform/atomic_file.h"
#include "platform/mp3_samples.h"
#include "timeline/document.h"

#include <system_error>

namespace lumivera {

namespace fs = std::filesystem;

bool build_description_file(const std::string& path, Document& document, AssetHandlers handlers,
                            const Diagnostics& diagnostics, fs::path& soundtrack)
{
    // Cleared first so that every false return leaves it empty; it is set only after the
    // soundtrack has decoded with sound in it.
    soundtrack.clear();
    // Checked before reading so that a missing file, a folder or a FIFO is one line naming the
    // path.
    if (const std::string problem = input_file_problem(path); !problem.empty()) {
        diagnostics.say(problem);
        return false;
    }
    std::string text;
    std::string error;
    if (!read_asset_file(path, kMaxDescriptionFileBytes, text, error)) {
        diagnostics.say(error);
        return false;
    }
    nlohmann::json description;
    // parse_json_noting_duplicates fills this with a key given twice in one object, and such a
    // description is refused after parsing.
    std::string duplicate;
    try {
        description = parse_json_noting_duplicates(text, duplicate);
    } catch (const nlohmann::json::exception& e) {
        diagnostics.say(path + ": not JSON: " + e.what());
        return false;
    }
    if (!duplicate.empty()) {
        diagnostics.say(path + ": " + duplicate + ": given twice in one object; give it once");
        return false;
    }
    // Relative paths in the description, the soundtrack's among them, resolve against its folder:
    // for "demo/intro.json" that is "demo".
    const fs::path base = fs::path(path).parent_path();
    try {
        build_document(description, document, handlers, base);
        if (const JsonPath top(description, ""); top.has("soundtrack")) {
            const JsonPath field = top["soundtrack"];
            const fs::path music = field.as_path(base);
            MonoSamples samples;
            uint64_t size = 0;
            // The size check runs before decoding; either failure's message, left in error, is
            // handed to field.fail.
            if (!check_asset_file(music, kMaxStreamedFileBytes, size, error) ||
                !decode_mp3_mono(music.string(), samples, error))
                field.fail(error);
            // A file that decodes to no samples at all is refused too.
            if (samples.samples.empty()) field.fail(music.string() + ": no sound in it");
            soundtrack = music;
        }
    } catch (const BuildError& e) {
        diagnostics.say(path + ": " + e.what());
        return false;
    }
    return true;
}

namespace {

fs::path soundtrack_copy(const fs::path& output)
{
    // For "out/demo.dmo" this is "out/demo.mp3"; for "demo", with no extension, "demo.mp3".
    return fs::path(output).replace_extension(".mp3");
}

}  // namespace

std::string soundtrack_clash(const fs::path& soundtrack, const fs::path& output)
{
    if (soundtrack.empty()) return {};
    // Only an output already ending in ".mp3" maps onto itself: "song.mp3" gives "song.mp3", and
    // the message suggests "song.dmo".
    if (soundtrack_copy(output) == output)
        return output.string() +
               ": the soundtrack is copied to this name beside the document; give the document "
               "a name that does not end in .mp3 (such as " +
               fs::path(output).replace_extension(".dmo").string() + ")";
    std::error_code error;
    // With an error_code, equivalent answers false when either path does not exist, so an output
    // not yet written passes.
    if (fs::equivalent(soundtrack, output, error))
        return output.string() + ": this is the soundtrack; give the document another name";
    return {};
}

bool copy_soundtrack(const fs::path& soundtrack, const fs::path& output, std::string& problem)
{
    const fs::path target = soundtrack_copy(output);
    std::error_code error;
    // When the target already is the soundtrack (a "demo.mp3" given for "demo.dmo"), nothing is
    // copied; a missing target makes this false and the copy goes ahead.
    if (fs::equivalent(soundtrack, target, error)) return true;
    std::string copy_problem;
    const bool copied = write_atomically(
        target,
        [&](const std::string& temporary) {
            std::error_code copy_error;
            // The copy goes to write_atomically's temporary name, which that function then puts in
            // place of the target.
            fs::copy_file(soundtrack, temporary, fs::copy_options::overwrite_existing, copy_error);
            if (copy_error)
                copy_problem = target.string() + ": copying the soundtrack failed (" + copy_error.message() + ")";
            return !copy_error;
        },
        problem);
    // write_atomically's own problem wins; the copy's message fills in only when the callback
    // failed and problem is still empty.
    if (!copied && problem.empty()) problem = copy_problem;
    return copied;
}

}  // namespace lumivera
