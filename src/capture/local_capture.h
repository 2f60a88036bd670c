#pragma once

#include "capture/capture_plan.h"

#include <iosfwd>
#include <vector>

namespace lumivera {

// Captures the documents here, one after the other, their parts in order, with a progress line.
// A document that fails is named with its log, and the others go on. 0 when every document is
// captured (or was already), 1 otherwise.
int capture_here(const std::vector<DocumentPlan>& plans, const CaptureSettings& settings, std::ostream& err);

}  // namespace lumivera
