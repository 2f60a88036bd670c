/*
 * Picks the MP3 for a document, and the line to say about it, once, at construction. A given
 * --music is used if it exists at all; otherwise it is only recorded as missing. With nothing
 * given, the first regular file is taken, trying the document's own name with .mp3 before
 * kMusicFileName beside it.
 */
#include "cli/soundtrack_choice.h"

#include "app/entry_point.h"

#include <system_error>

namespace lumivera {

namespace fs = std::filesystem;

SoundtrackChoice::SoundtrackChoice(const fs::path& document, const std::string& given)
{
    std::error_code error;
    if (!given.empty()) {
        // A file that is there but is no MP3 is the decoder's to name.
        if (fs::exists(given, error)) {
            path_ = given;
            text_ = "soundtrack " + given;
        } else {
            given_missing_ = true;
            text_ = given + ": no such file";
        }
        return;
    }
    // Example: /d/demo.dmo gives /d/demo.mp3 first, then kMusicFileName in /d.
    const fs::path named = fs::path(document).replace_extension(".mp3");
    const fs::path player = document.parent_path() / kMusicFileName;
    for (const fs::path& candidate : {named, player}) {
        if (fs::is_regular_file(candidate, error)) {
            path_ = candidate;
            text_ = "soundtrack " + candidate.string();
            return;
        }
    }
    text_ = "no soundtrack: no --music, and neither " + named.filename().string() + " nor " +
            std::string(kMusicFileName) + " beside " + document.string();
}

}  // namespace lumivera
