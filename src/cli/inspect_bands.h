#pragma once

#include <iosfwd>

namespace lumivera {

class Diagnostics;
struct InspectOptions;

// `inspect DOC --bands [--csv] [--bands-png FILE] [--music FILE]`: the levels the document's
// soundtrack gives the audio spectrum, frame by frame (60 a second), so a demo maker can see
// which band follows the kick drum. One line names the soundtrack used, or says there is none.
int run_bands(const InspectOptions& options, std::ostream& out, const Diagnostics& diagnostics);

}  // namespace lumivera
