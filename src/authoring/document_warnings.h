#pragma once

#include "describe/asset_handler.h"

#include <string>
#include <vector>

namespace lumivera {

class Document;

// The mistakes a document can hold and still load, each of which leaves frames black or a
// setting without effect: a value outside its parameter's range, a layer or effect that is never
// active or has an odd number of segment keys, a marker at or past the end, a file reference the
// parameter does not take, a Simple Engine whose model has no camera, "Band Amount" without the
// Audio Spectrum device, and a class whose required device is missing. One line each, naming
// where ("layer 0 \"intro\", effect 1 \"Image Effect\": ..."); compositions nested in file
// entries (found through `handlers`) are checked too. `build` prints them and `check` answers
// with them; both look at the built document, so a description and its document agree.
std::vector<std::string> document_warnings(const Document& document, AssetHandlers handlers);

}  // namespace lumivera
