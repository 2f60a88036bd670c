/*
 * Collects plain-text warnings about a document: composition settings that cannot be meant,
 * markers past the end, time segment lists that are never active, parameter values and keys
 * outside their range, file parameters that refer to entries of a kind they do not take, and
 * devices that effects need but the document lacks. document_warnings makes one Checker that
 * appends to the caller's vector. Checker::document walks the top composition, then each
 * composition nested in a file entry through that entry's asset handler, and only after all of
 * them adds the missing-device lines. Each line is "where: what", with the where built up from
 * composition, layer, effect and parameter names. The EffectAuthoring checks of the matching
 * effect classes run with a context whose say writes into the same list.
 */
#include "authoring/document_warnings.h"

#include "core/class_descriptor.h"
#include "core/class_registry.h"
#include "core/device_context.h"
#include "core/device_interface.h"
#include "params/controller.h"
#include "params/file_key.h"
#include "params/file_parameter.h"
#include "params/float_key.h"
#include "params/float_parameter.h"
#include "params/int_parameter.h"
#include "params/parameter_group.h"
#include "params/vector_parameter.h"
#include "timeline/composition.h"
#include "timeline/document.h"
#include "timeline/effect.h"
#include "timeline/file_handle.h"
#include "timeline/file_list.h"
#include "timeline/importable.h"
#include "timeline/layer.h"
#include "timeline/time_key.h"
#include "timeline/time_context.h"
#include "timeline/time_segment_list.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

namespace lumivera {

namespace {

// A file entry as a line names it: its position, its name and its class.
std::string entry_text(const FileListC& files, const FileHandleC* file)
{
    // The position comes from a linear search for the handle pointer: -1 when it is not in the
    // list, and the last match when it is there more than once.
    int index = -1;
    for (int i = 0; i < files.get_file_count(); ++i)
        if (files.get_file(i) == file) index = i;
    const ImportableC* importable = file->get_importable();
    const char* name = importable ? importable->get_file_name() : nullptr;
    const char* class_name = importable ? importable->get_class_name() : nullptr;
    // An entry without an importable gets an empty quoted name and the class text "folder".
    return "file " + std::to_string(index) + " " + in_quotes(name ? name : "") + " (" +
           (class_name ? class_name : "folder") + ")";
}

// The value channels of a numeric parameter, its constant and its range; empty for other types.
struct Channels {
    // `count` is the number of channels in use; it stays 0 for non-numeric parameters, so range
    // checks nothing for them.
    int count = 0;
    std::array<float, 3> value{}, min{}, max{};
};

template <typename V>
std::array<float, 3> channels_of(const V& v)
{
    // Each value type is spread over three floats: vectors give their components, scalars their
    // value cast to float, and unused channels are 0.
    if constexpr (std::is_same_v<V, Vector2C>)
        return {v.x, v.y, 0.0f};
    else if constexpr (std::is_same_v<V, Vector3C>)
        return {v.x, v.y, v.z};
    else
        return {float(v), 0.0f, 0.0f};
}

template <typename P>
bool take_channels(const ParameterC& parameter, int count, Channels& out)
{
    // A failed cast means another parameter type; numeric_channels then tries the next one.
    const auto* p = dynamic_cast<const P*>(&parameter);
    if (!p) return false;
    out = {count, channels_of(p->get_constant()), channels_of(p->get_min()), channels_of(p->get_max())};
    return true;
}

Channels numeric_channels(const ParameterC& parameter)
{
    Channels c;
    // The || chain stops at the first type that matches, and leaves `c` at count 0 when none does.
    take_channels<IntParameterC>(parameter, 1, c) || take_channels<FloatParameterC>(parameter, 1, c) ||
        take_channels<Vector2ParameterC>(parameter, 2, c) || take_channels<Vector3ParameterC>(parameter, 3, c);
    return c;
}

class Checker {
public:
    // The device class ids are gathered once, and need_device compares against them for every
    // effect.
    Checker(const Document& document, AssetHandlers handlers, EffectAuthorings effects, std::vector<std::string>& lines)
        : document_(document), handlers_(handlers), effects_(effects), lines_(lines)
    {
        const DeviceContextC& devices = document.get_device_context();
        for (int i = 0; i < devices.get_count(); ++i)
            if (const DeviceInterfaceC* device = devices.get(i)) device_ids_.push_back(device->get_class_id());
    }

    void composition(const CompositionC& composition, const std::string& where)
    {
        // `where` is empty for the top composition and the entry's text plus ", " for a nested
        // one.
        settings(composition, where + "composition");
        // A marker whose key equals the length already counts as past the end, e.g. key 1000 in a
        // 1000-tick composition.
        const int32_t length = composition.get_length();
        for (int i = 0; i < composition.get_marker_count(); ++i)
            if (const CompositionMarker* marker = composition.get_marker(i); marker && marker->key >= length)
                say(where + "marker " + in_quotes(marker->name),
                    std::to_string(marker->key) + " is at or past the end (" + std::to_string(length) + " ticks)");
        for (int l = 0; l < composition.get_layer_count(); ++l) {
            const LayerC* layer = composition.get_layer(l);
            if (!layer) continue;
            const std::string layer_where = where + "layer " + std::to_string(l) + " " + in_quotes(layer->get_name());
            const TimeSegmentListC* layer_segments = layer->get_time_segments();
            // A layer's list is checked in demo time (shift 0); an effect's keys are in layer
            // time, so its list is checked shifted by the layer's offset.
            const bool layer_active = segments(layer_segments, 0, length, layer_where);
            // A layer without a list shifts its effects by 0.
            const int32_t offset = layer_segments ? layer_segments->get_offset() : 0;
            for (int e = 0; e < layer->get_effect_count(); ++e) {
                const EffectC* effect = layer->get_effect(e);
                if (!effect) continue;
                const char* class_name = effect->get_class_name();
                const std::string effect_where =
                    layer_where + ", effect " + std::to_string(e) + " " +
                    in_quotes(*effect->get_name() ? effect->get_name() : (class_name ? class_name : ""));
                // An effect of a layer that is never active says nothing more of its own time.
                if (layer_active) segments(effect->get_time_segments(), offset, length, effect_where);
                // Device and parameter checks run even when the layer is never active;
                // first_active then finds no start.
                this->effect(*effect, effect_where,
                             first_active(layer_segments, effect->get_time_segments(), length, composition));
            }
        }
    }

    void document()
    {
        // The top composition's lines come first, without a prefix; nested compositions follow in
        // file-list order.
        composition(document_.get_composition(), "");
        const FileListC& files = document_.get_file_list();
        for (int i = 0; i < files.get_file_count(); ++i) {
            const FileHandleC* file = files.get_file(i);
            const ImportableC* importable = file ? file->get_importable() : nullptr;
            const AssetHandler* handler = find_asset_handler(handlers_, importable);
            // Entries without a handler, or whose handler gives no nested composition, are passed
            // over.
            if (const CompositionC* nested = handler ? handler->nested_composition(*importable) : nullptr)
                composition(*nested, entry_text(files, file) + ", ");
        }
        // Missing devices are reported last, after every composition, so each line names the first
        // effect among all of them that needs the device.
        for (const auto& [device, user] : missing_devices_)
            say(user, "needs the device " + in_quotes(device) + ", which the document does not have");
    }

private:
    void say(const std::string& where, const std::string& what) { lines_.push_back(where + ": " + what); }

    // Values a composition takes but that cannot be meant: no picture, no clock, no time.
    void settings(const CompositionC& composition, const std::string& where)
    {
        // A width or height of 0 or below, e.g. 1920 x 0, gives this line.
        if (composition.get_width() <= 0 || composition.get_height() <= 0)
            say(where, "a picture of " + std::to_string(composition.get_width()) + " x " +
                           std::to_string(composition.get_height()) + " pixels has no area; nothing shows");
        // A tempo of 0 beats a minute or 0 divisions a beat gives one line naming both numbers.
        if (composition.get_beats_per_minute() <= 0 || composition.get_beat_divisions() <= 0)
            say(where, "a tempo of " + std::to_string(composition.get_beats_per_minute()) + " beats a minute and " +
                           std::to_string(composition.get_beat_divisions()) +
                           " divisions a beat stops the music clock: the demo stands still when it plays");
        if (composition.get_length() <= 0)
            say(where, "a length of " + std::to_string(composition.get_length()) +
                           " ticks: the demo ends as soon as it starts");
    }

    // Warns of an odd key count and of a list active at no time of the composition, in the time
    // the list is asked about (`shift` ticks before demo time). Answers whether it is ever active.
    bool segments(const TimeSegmentListC* list, int32_t shift, int32_t length, const std::string& where)
    {
        // A composition without length has its own line; every list would be inactive in it.
        if (length <= 0) return true;
        // A null list counts as zero keys and so gets the "no segment" line.
        const int count = list ? list->get_key_count() : 0;
        // Keys pair up as start and stop: with 5 keys, keys 0-1 and 2-3 form segments and key 4 is
        // left over.
        if (count % 2 == 1) say(where, std::to_string(count) + " segment keys: the last one starts no segment");
        // The composition's span [0, length) in demo time becomes [-shift, length - shift) in the
        // list's time, in 64 bits so the subtraction cannot overflow; e.g. shift 100 and length
        // 1000 give [-100, 900).
        const int64_t begin = -int64_t(shift);
        const int64_t end = int64_t(length) - shift;
        for (int i = 1; i < count; i += 2) {
            const int64_t start = list->get_key_time(i - 1);
            const int64_t stop = list->get_key_time(i);
            // A segment counts only when it overlaps that span by at least one tick; with end 900,
            // a segment [900, 950) gives max 900 and min 900 and does not count.
            if (std::max(start, begin) < std::min(stop, end)) return true;
        }
        // A list with fewer than two keys has no segment at all; otherwise its segments all miss
        // the span.
        say(where, count < 2 ? "never active: it has no segment"
                             : "never active: none of its segments falls within the composition's " +
                                   std::to_string(length) + " ticks");
        return false;
    }

    // Where an effect's time starts (describe/effect_authoring.h).
    static EffectStart first_active(const TimeSegmentListC* layer, const TimeSegmentListC* effect, int32_t length,
                                    const CompositionC& composition)
    {
        EffectStart start;
        // Without both lists there is no active time, and the start is returned as
        // default-constructed.
        if (!layer || !effect) return start;
        const int64_t layer_offset = layer->get_offset();
        const int64_t effect_offset = effect->get_offset();
        // The effect's own time t is demo time - layer offset - effect offset; the lists' key
        // times are in demo time (the layer's) and in layer time (the effect's).
        const int64_t shift = layer_offset + effect_offset;
        // Each effect segment is intersected with each layer segment and the composition span, all
        // in effect time, and the earliest non-empty begin is kept. E.g. layer offset 100, effect
        // offset 20, shift 120: effect segment [0, 50) becomes [-20, 30), layer segment [100, 200)
        // becomes [-20, 80), the span [0, 1000) becomes [-120, 880), and the start is -20.
        int64_t first = INT64_MAX;
        for (int e = 1; e < effect->get_key_count(); e += 2)
            for (int l = 1; l < layer->get_key_count(); l += 2) {
                const int64_t begin =
                    std::max({effect->get_key_time(e - 1) - effect_offset, layer->get_key_time(l - 1) - shift, -shift});
                const int64_t end =
                    std::min({effect->get_key_time(e) - effect_offset, layer->get_key_time(l) - shift, length - shift});
                if (begin < end) first = std::min(first, begin);
            }
        // No overlap, or a start that does not fit in 32 bits, leaves the start unset.
        if (first == INT64_MAX || first < INT32_MIN || first > INT32_MAX) return start;
        // A found start is marked present and carries the ticks per second computed from the
        // composition's tempo settings.
        return {
            true, int32_t(first),
            TimeContextC::compute_ticks_per_second(composition.get_beats_per_minute(), composition.get_beat_divisions(),
                                                   composition.get_steps_per_division())};
    }

    void effect(const EffectC& effect, const std::string& where, const EffectStart& start)
    {
        // What the plug-ins' checks see: the lines they say join these, in their place.
        const EffectCheckContext context{
            document_, where, start, [this](const std::string& at, const std::string& what) { say(at, what); },
            [this](const FileHandleC* file) { return entry_text(document_.get_file_list(), file); }};
        // An effect class the registry does not know is taken to need no devices.
        if (const ClassDescriptorC* descriptor = document_.get_class_registry().find(effect.get_class_id()))
            for (int i = 0; i < descriptor->get_required_device_count(); ++i)
                need_device(descriptor->get_required_device(i), where);
        for (int g = 0; g < effect.get_parameter_group_count(); ++g) {
            const ParameterGroupC* group = effect.get_parameter_group(g);
            // Null groups and parameters are skipped; each parameter is named by the effect's
            // where plus its quoted name.
            for (int p = 0; group && p < group->get_parameter_count(); ++p)
                if (const ParameterC* parameter = group->get_parameter(p))
                    this->parameter(*parameter, where + ", " + in_quotes(parameter->get_name()), effect.get_class_id(),
                                    context);
        }
        // The plug-ins' effect checks run after the parameters, so their lines follow those of the
        // same effect.
        for (const EffectAuthoring* pieces : effects_)
            if (looks_at(*pieces, effect.get_class_id())) pieces->check(effect, context);
    }

    bool has_device(ClassId id) const
    {
        return std::find(device_ids_.begin(), device_ids_.end(), id) != device_ids_.end();
    }

    // One line per missing device, at the first effect that needs it.
    void need_device(ClassId id, const std::string& user)
    {
        // Devices are told apart by name: the registry's name for the id, or the id's own text
        // when the registry does not know it. A later effect needing the same device adds nothing,
        // so each missing device keeps its first user.
        if (has_device(id)) return;
        const ClassDescriptorC* device = document_.get_class_registry().find(id);
        const std::string name = device ? device->get_name() : id.to_string();
        for (const auto& [missing, first_user] : missing_devices_)
            if (missing == name) return;
        missing_devices_.emplace_back(name, user);
    }

    void parameter(const ParameterC& parameter, const std::string& where, ClassId effect_class,
                   const EffectCheckContext& context)
    {
        const Channels c = numeric_channels(parameter);
        // The constant is checked first; a parameter with count 0 gets no line from it or from its
        // keys.
        range(c, c.value.data(), where, "value");
        const ControllerC* controller = parameter.get_controller();
        const int keys = controller ? controller->get_key_count() : 0;
        for (int k = 0; k < keys; ++k) {
            const TimeKeyC* key = controller->get_key(k);
            // Only float keys with at least as many channels as the parameter are checked, each in
            // its own line headed by its time; other keys are passed over.
            if (const auto* value_key = dynamic_cast<const FloatKeyC*>(key);
                value_key && value_key->get_channel_count() >= c.count)
                range(c, value_key->values(), where, "key at " + std::to_string(key->get_time()) + ":");
        }
        // A file parameter's constant file and the file of each file key are checked one by one.
        if (const auto* file = dynamic_cast<const FileParameterC*>(&parameter)) {
            file_reference(*file, file->get_constant_file(), where);
            for (int k = 0; k < keys; ++k)
                if (const auto* file_key = dynamic_cast<const FileKeyC*>(controller->get_key(k)))
                    file_reference(*file, file_key->get_file(), where);
        }
        for (const EffectAuthoring* pieces : effects_)
            if (looks_at(*pieces, effect_class)) pieces->check_parameter(parameter, where, context);
    }

    // One line for values outside the range of any channel that has one (min below max).
    void range(const Channels& c, const float* values, const std::string& where, const std::string& what)
    {
        // Channels whose min is not below their max have no range and are skipped. At the first
        // channel out of range the whole value and range are written and the function returns, so
        // a value gets one line even when several channels are out, e.g. value [1.5, 2] with mins
        // [0, 0] and maxes [1, 1] gives "value [1.5, 2] is outside its range [[0, 0], [1, 1]]" in
        // warning_number's forms.
        for (int i = 0; i < c.count; ++i)
            if (c.min[i] < c.max[i] && (values[i] < c.min[i] || values[i] > c.max[i])) {
                std::string value, low, high;
                for (int j = 0; j < c.count; ++j) {
                    value += (j ? ", " : "") + warning_number(values[j]);
                    low += (j ? ", " : "") + warning_number(c.min[j]);
                    high += (j ? ", " : "") + warning_number(c.max[j]);
                }
                if (c.count > 1) {
                    value = "[" + value + "]";
                    low = "[" + low + "]";
                    high = "[" + high + "]";
                }
                say(where, what + " " + value + " is outside its range [" + low + ", " + high + "]");
                return;
            }
    }

    void file_reference(const FileParameterC& parameter, const FileHandleC* file, const std::string& where)
    {
        const ImportableC* importable = file ? file->get_importable() : nullptr;
        // A null file, or one whose importable the parameter takes, needs no line; an entry
        // without an importable is always reported.
        if (!file || (importable && parameter.takes(*importable))) return;
        const FileListC& files = document_.get_file_list();
        std::string taken;
        // The indices of the entries the parameter does take are listed in the line, so the
        // maintainer of the demo sees what it could refer to.
        for (int i = 0; i < files.get_file_count(); ++i)
            if (const FileHandleC* other = files.get_file(i);
                other && other->get_importable() && parameter.takes(*other->get_importable()))
                taken += (taken.empty() ? "" : ", ") + std::to_string(i);
        say(where,
            "refers to " + entry_text(files, file) + ", a kind of entry it does not take, so it shows nothing (" +
                (taken.empty() ? std::string("no entry is of a kind it takes") : "entries it takes: " + taken) + ")");
    }

    // The Checker holds references to the document and to the caller's line vector, so it must not
    // outlive either.
    const Document& document_;
    AssetHandlers handlers_;
    EffectAuthorings effects_;
    std::vector<std::string>& lines_;
    // The device class ids of the document's device context, gathered in the constructor.
    std::vector<ClassId> device_ids_;
    // Pairs of device name and the where of the first effect that needs it, in order of first
    // need; document turns each into one line.
    std::vector<std::pair<std::string, std::string>> missing_devices_;
};

}  // namespace

std::vector<std::string> document_warnings(const Document& document, AssetHandlers handlers, EffectAuthorings effects)
{
    // The lines come back in the order the Checker says them: the compositions first, then the
    // missing devices.
    std::vector<std::string> lines;
    Checker(document, handlers, effects, lines).document();
    return lines;
}

}  // namespace lumivera
