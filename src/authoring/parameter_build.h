#pragma once

namespace lumivera {

class CompositionC;
class EffectC;
class FileListC;
class JsonPath;
class LayerC;

// What parameter descriptions refer to: the document's files (by position or name), the effects
// of the layer that holds the effect (links, by position), and the composition whose tempo turns
// seconds and beats into ticks.
struct ParameterBuildContext {
    const FileListC& files;
    const LayerC* layer = nullptr;
    const CompositionC& composition;
};

// Applies the "groups" of an effect description (the schema of authoring/parameter_json.h) to the
// effect's constructed groups: a group is found by name (or id), a parameter by name (or id).
// Fields left out keep the constructor's values, except that keys make a parameter animated
// unless its "flags" are given. Throws BuildError naming the JSON path.
void build_effect_groups(const JsonPath& groups, EffectC& effect, const ParameterBuildContext& context);

}  // namespace lumivera
