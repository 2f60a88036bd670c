#pragma once

#include "describe/asset_handler.h"
#include "describe/effect_authoring.h"
#include "plugins/builtin_asset_handlers.h"

#include <string>
#include <vector>

namespace lumivera {

class Document;

// The mistakes a document can hold and still load, each of which leaves frames black or a
// setting without effect: a value outside its parameter's range, a layer or effect that is never
// active or has an odd number of segment keys, a marker at or past the end, a file reference the
// parameter does not take, a class whose required device is missing, and what the plug-ins' checks
// (`effects`) find in their effects, such as a Simple Engine whose model has no camera. One line each, naming
// where ("layer 0 \"intro\", effect 1 \"Image Effect\": ..."); compositions nested in file
// entries (found through `handlers`) are checked too. `build` prints them and `check` answers
// with them; both look at the built document, so a description and its document agree.
std::vector<std::string> document_warnings(const Document& document, AssetHandlers handlers,
                                           EffectAuthorings effects = builtin_effect_authorings());

}  // namespace lumivera
