#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace lumivera {

struct JoinOptions {
    std::string document;
    std::vector<std::string> parts;
    std::string video;
    std::string music;  // empty: the soundtrack beside the document, as render finds it
};

// Adds `join DOC PART... --video OUT [--music FILE]`.
CLI::App* add_join_command(CLI::App& app, JoinOptions& options);

// Puts the parts of a split render (`render --video --part K/N`) together into one video: their
// pictures unchanged, in order, and the soundtrack encoded once for the whole span, so that the
// result plays as one `render --video` of the same span would. Parts that do not belong together
// (another document, other settings, a part missing or given twice) are refused with one line
// naming the part, exit 1.
int run_join(const JoinOptions& options, std::ostream& err);

}  // namespace lumivera
