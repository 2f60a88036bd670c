#pragma once

namespace lumivera {

class EffectC;
class FileListC;
class JsonPath;
class LayerC;

// What parameter descriptions refer to: the document's files (by position) and the effects of
// the layer that holds the effect (links, by position).
struct ParameterBuildContext {
    const FileListC& files;
    const LayerC* layer = nullptr;
};

// Applies the "groups" of an effect description (the schema of cli/parameter_json.h) to the
// effect's constructed groups: a group is found by name (or id), a parameter by name (or id).
// Fields left out keep the constructor's values. Throws BuildError naming the JSON path.
void build_effect_groups(const JsonPath& groups, EffectC& effect, const ParameterBuildContext& context);

}  // namespace lumivera
