/*
 * Supplies the Simple Engine effect's authoring hooks and hands them out through
 * import3d_effect_authorings. Building applies the description's "fov_from_camera" via
 * take_fov_from_camera. Checking looks at every file the effect's model parameter shows: it warns
 * when that file's 3D scene has no camera nodes or keeps second-pass materials. It also warns when
 * the scene's animation ends before the effect first draws it.
 */
#include "plugins/scene3d/import/import3d_plugin.h"

#include "describe/effect_authoring.h"
#include "describe/json_path.h"
#include "params/file_parameter.h"
#include "plugins/scene3d/ase_importer.h"
#include "plugins/scene3d/import/scene3d_assets.h"
#include "plugins/scene3d/scene_model.h"
#include "plugins/scene3d/simple_engine_effect.h"
#include "timeline/file_handle.h"

#include <cstdio>
#include <string>

namespace lumivera {

namespace {

// Null when there is no file, or its importable is not an AseImporterC; callers then skip that
// file.
const Scene3DC* scene_shown(const FileHandleC* file)
{
    const auto* importer = dynamic_cast<const AseImporterC*>(file ? file->get_importable() : nullptr);
    return importer ? importer->get_scene() : nullptr;
}

// The Simple Engine: "fov_from_camera" in its description, and the models it cannot show as
// their files mean.
class SimpleEngineAuthoring final : public EffectAuthoring {
public:
    ClassId get_class_id() const override { return SimpleEngineEffectC::kClassId; }

    std::span<const std::string_view> get_fields() const override
    {
        static constexpr std::string_view kFields[] = {"fov_from_camera"};
        return kFields;
    }

    void build(const JsonPath& description, EffectC& effect, const CompositionC& composition) const override
    {
        if (description.has("fov_from_camera"))
            take_fov_from_camera(description["fov_from_camera"], effect, composition);
    }

    void check(const EffectC& effect, const EffectCheckContext& context) const override
    {
        // A model attribute that is not a file parameter gives nothing to check, so no warnings
        // come out.
        const auto* model = dynamic_cast<const FileParameterC*>(effect_attribute(effect, SimpleEngineEffectC::kModel));
        if (!model) return;
        for (const FileHandleC* file : files_shown(*model)) {
            const Scene3DC* scene = scene_shown(file);
            if (scene && scene->get_camera_nodes().empty())
                context.say(context.where,
                            "the model " + context.entry_text(file) + " has no camera, so the engine draws nothing");
            if (scene && scene->needs_second_pass)
                context.say(context.where,
                            "the model " + context.entry_text(file) +
                                " keeps materials for the second pass, which the engine draws opaque like the rest");
        }
        animation_start(*model, context);
    }

private:
    // A scene's animation runs on the effect's own time and does not loop: one that ends before
    // the effect first draws stays on its last frame.
    static void animation_start(const FileParameterC& model, const EffectCheckContext& context)
    {
        const EffectStart& start = context.start;
        // The negated comparison also returns on a NaN tick rate, not just zero or negative, so
        // the division below is never by zero.
        if (!start.active || !(start.ticks_per_second > 0.0)) return;
        FileHandleC* file = nullptr;
        int32_t file_time = 0;
        model.get_file(start.time, file, file_time);
        const Scene3DC* scene = scene_shown(file);
        // Needs a real animation span: positive frame rate and last frame past the first.
        if (!scene || scene->frames_per_second <= 0 || scene->last_frame <= scene->first_frame) return;
        const double seconds = double(file_time) / start.ticks_per_second;
        const double end = double(scene->last_frame) / double(scene->frames_per_second);
        // E.g. file_time 480 at 160 ticks per second is 3 s; last_frame 60 at 30 fps ends at 2 s;
        // 3 ≥ 2, so it warns.
        if (seconds < end) return;
        context.say(context.where,
                    "the animation of " + context.entry_text(file) + " ends at " + warning_number(end) +
                        " s of scene time, but the engine first draws it at " + warning_number(seconds) +
                        " s, so it never moves (a scene follows the effect's own time and does not loop)");
    }
};

}  // namespace

EffectAuthorings import3d_effect_authorings()
{
    // Statics keep the returned pointers valid after the call returns.
    static const SimpleEngineAuthoring engine;
    static const EffectAuthoring* const all[] = {&engine};
    return all;
}

}  // namespace lumivera
