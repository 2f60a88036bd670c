#pragma once

#include "core/class_id.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumivera {

class CompositionC;
class Document;
class EffectC;
class FileHandleC;
class FileParameterC;
class JsonPath;
class ParameterC;

// Where an effect's time starts in a document: the first time it is asked to draw, in its own
// time (demo time less the layer's and the effect's offsets), and the document's ticks per
// second. Not active when no segment of the effect falls within the composition.
struct EffectStart {
    bool active = false;
    int32_t time = 0;
    double ticks_per_second = 0.0;
};

// What a plug-in's check of one effect sees: the document, where the effect is ("layer 0
// \"intro\", effect 1 \"Image Effect\""), where its time starts, and how it says a line.
struct EffectCheckContext {
    const Document& document;
    const std::string& where;
    EffectStart start;
    // One warning: "<where>: <what>".
    std::function<void(const std::string& where, const std::string& what)> say;
    // A file entry as a line names it: its position, its name and its class.
    std::function<std::string(const FileHandleC* file)> entry_text;
};

// What build and check do with the effects of one plug-in beyond what every effect gets: members
// of the effect's description of its own, and the mistakes its effects can hold and still load.
// A plug-in gives its pieces beside its registration function (see plugins/builtin_classes.cpp).
class EffectAuthoring {
public:
    virtual ~EffectAuthoring() = default;

    // The effect class `check` looks at; a null id looks at every effect (a parameter that any
    // effect may have).
    virtual ClassId get_class_id() const = 0;
    // Members of any effect's description that `build` reads.
    virtual std::span<const std::string_view> get_fields() const { return {}; }
    // Applies the members of get_fields that `description` has, once the effect's groups are
    // built. Throws BuildError naming the member it refuses.
    virtual void build(const JsonPath& /*description*/, EffectC& /*effect*/, const CompositionC& /*composition*/) const
    {
    }
    // Warnings on one parameter of an effect, after the checks every parameter gets; `where`
    // names the parameter.
    virtual void check_parameter(const ParameterC& /*parameter*/, const std::string& /*where*/,
                                 const EffectCheckContext& /*context*/) const
    {
    }
    // Warnings on the whole effect, after its parameters'.
    virtual void check(const EffectC& /*effect*/, const EffectCheckContext& /*context*/) const {}
};

// A table of the plug-ins' effect pieces.
using EffectAuthorings = std::span<const EffectAuthoring* const>;

// Whether the pieces look at effects of class `id`.
bool looks_at(const EffectAuthoring& authoring, ClassId id);

// Parameter `index` of an effect's attributes (its second group), or null.
const ParameterC* effect_attribute(const EffectC& effect, int index);

// A number as a warning says it ("%g"), and a name in double quotes.
std::string warning_number(double value);
std::string in_quotes(std::string_view text);

// Every file a file parameter shows: its constant, and each key's when it is animated.
std::vector<const FileHandleC*> files_shown(const FileParameterC& parameter);

}  // namespace lumivera
