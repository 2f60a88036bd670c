#pragma once

#include <iosfwd>

namespace lumivera {

struct InspectOptions;

// `inspect DOC --bands [--csv] [--bands-png FILE] [--music FILE]`: the levels the document's
// soundtrack gives the audio spectrum, frame by frame (60 a second), so a demo maker can see
// which band follows the kick drum.
int run_bands(const InspectOptions& options, std::ostream& out, std::ostream& err);

}  // namespace lumivera
