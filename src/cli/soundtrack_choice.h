#pragma once

#include <filesystem>
#include <string>

namespace lumivera {

// Which MP3 goes with a document: `--music` when given; otherwise the document's name with
// `.mp3` (demo.dmo, demo.mp3); otherwise the player's t-101_obr09_democompo.mp3 beside the
// document. Never a file beside the executable for another document: a user's video must not
// ship with the showcase's music (the showcase is the document beside the executable, so it
// still finds its own).
class SoundtrackChoice {
public:
    SoundtrackChoice(const std::filesystem::path& document, const std::string& given);

    // The MP3 to use; empty when there is none.
    const std::filesystem::path& path() const { return path_; }
    // --music named a file that is not there.
    bool given_is_missing() const { return given_missing_; }
    // The line a command says about it: "soundtrack PATH", "PATH: no such file", or "no
    // soundtrack: ..." naming where it looked; a command adds what follows for it.
    const std::string& describe() const { return text_; }

private:
    std::filesystem::path path_;
    bool given_missing_ = false;
    std::string text_;
};

}  // namespace lumivera
