#pragma once

#include "plugins/builtin_asset_handlers.h"
#include "plugins/builtin_classes.h"
#include "authoring/parameter_json.h"
#include "core/class_id.h"
#include "describe/json_text.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace lumivera {

class CompositionC;
class DeviceInterfaceC;
class Document;
class EffectC;
class FileHandleC;
class LayerC;
class TimeSegmentListC;
struct CompositionMarker;

// The JSON form of a loaded document, one function per stored object, so that the reader of the
// build command can mirror each one. Keys:
//   {"text", "files": [file], "devices": [device], "composition": composition}
//   file:        {"index", "folder", "name", "class_id", "class_name", "parent_index"}
//                (class_id and class_name are null for a folder), and the fields of the
//                class's asset handler (describe/asset_handler.h); a "Scene" entry's "composition"
//                is a whole composition of this same form
//   device:      {"class_id", "name"}
//   composition: {"name", "width", "height", "length", "beats_per_minute", "beat_divisions",
//                 "steps_per_division", "aux_time_value", "aux_value", "background_colour",
//                 "markers": [{"key", "value", "name"}], "layers": [layer]}
//   layer:       {"name", "aux_value", "segments", "effects": [effect]}
//   effect:      {"class_id", "class_name", "name", "flags", "segments", "groups": [group]}
//                (groups and parameters: authoring/parameter_json.h)
//   segments:    {"offset", "keys": [{"time", "flags"}]}
//   class ids are [first word, second word]; colours [r, g, b, a].
// Texts and floats take the forms of describe/json_text.h.

nlohmann::json class_id_json(ClassId id);
nlohmann::json segments_json(const TimeSegmentListC* segments);
// `options`: what the asset handler of the entry's class sees of the rest of the document.
nlohmann::json file_entry_json(const FileHandleC& handle, int index, const ParameterJsonOptions& options = {},
                               AssetHandlers handlers = builtin_asset_handlers());
nlohmann::json device_json(const DeviceInterfaceC& device);
nlohmann::json marker_json(const CompositionMarker& marker);
nlohmann::json effect_json(const EffectC& effect, const ParameterJsonOptions& options = {});
nlohmann::json layer_json(const LayerC& layer, const ParameterJsonOptions& options = {});
nlohmann::json composition_json(const CompositionC& composition, const ParameterJsonOptions& options = {});
// `at`: times at which every parameter is also evaluated.
nlohmann::json document_json(const Document& document, const std::vector<int32_t>& at = {},
                             AssetHandlers handlers = builtin_asset_handlers());

}  // namespace lumivera
