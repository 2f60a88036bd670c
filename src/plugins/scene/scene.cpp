/*
 * Holds a whole composition as an importable. SceneC owns one CompositionC, gives it back with
 * release, and registers itself as that composition's observer, so composition changes reach
 * notify_changed and go on to the file handle. Saving wraps the composition's own chunks in chunk
 * 0x1000, and loading hands that chunk back to the composition. The file references it reports
 * come from walking the composition's layers, effects, parameter groups and file parameters.
 */
#include "plugins/scene/scene.h"

#include "core/result.h"
#include "docfile/chunk_reader.h"
#include "docfile/chunk_writer.h"
#include "params/controller.h"
#include "params/file_key.h"
#include "params/file_parameter.h"
#include "params/parameter_group.h"
#include "timeline/composition.h"
#include "timeline/effect.h"
#include "timeline/file_handle.h"
#include "timeline/layer.h"

#include <cstdio>
#include <new>

namespace lumivera {

const ClassDescriptorC& SceneC::descriptor()
{
    static const SimpleClassDescriptor<SceneC> instance({
        .kind = ClassDescriptorC::kOther,
        .class_id = kClassId,
        .super_class_id = super_class::kGeometryImportable,
        .name = "Scene",
        .description = "Scene",
        .help_file = "help://create_scene.html",
    });
    return instance;
}

SceneC::SceneC() : composition_(new CompositionC())
{
    // The observer is set at once, so changes made from the start reach notify_changed.
    composition_->set_observer(this);
}

SceneC::~SceneC()
{
    if (composition_) composition_->release();
}

ObjectC* SceneC::create()
{
    return new (std::nothrow) SceneC();
}

EditableObjectC* SceneC::create_with_owner(EditableObjectC* owner)
{
    auto* scene = new (std::nothrow) SceneC();
    if (!scene) return nullptr;
    scene->set_owner(owner);
    // When the owner is a scene, the fresh empty composition is swapped for the owner's restore
    // copy and the observer is pointed at the new scene. If make_restore_copy gives no
    // CompositionC, the empty one stays.
    if (auto* source = dynamic_cast<SceneC*>(owner); source && source->composition_) {
        if (auto* copy = dynamic_cast<CompositionC*>(source->composition_->make_restore_copy())) {
            scene->composition_->release();
            scene->composition_ = copy;
            copy->set_observer(scene);
        }
    }
    return scene;
}

void SceneC::copy(EditableObjectC* other)
{
    auto* source = dynamic_cast<SceneC*>(other);
    // A null, non-scene or self source is ignored.
    if (!source || source == this) return;
    composition_->copy(source->composition_);
}

void SceneC::restore(EditableObjectC* other)
{
    auto* source = dynamic_cast<SceneC*>(other);
    if (!source || source == this) return;
    composition_->restore(source->composition_);
    // A restore copy, which has an owner, does not tell the file handle; only a scene without an
    // owner does.
    if (get_owner()) return;
    if (FileHandleC* handle = get_file_handle()) handle->notify_changed(this, 0);
}

int SceneC::notify_changed(EditableObjectC* changed, uint32_t detail)
{
    (void)detail;
    // Only changes of a composition are forwarded, and notifying_ stops a forward that comes back
    // round while one is still in progress. The answer is always 0.
    if (!changed || changed->get_base_class_id() != base_class::kComposition || notifying_) return 0;
    notifying_ = true;
    if (FileHandleC* handle = get_file_handle()) handle->notify_changed(this, 0);
    notifying_ = false;
    return 0;
}

int SceneC::save(ChunkWriterC& writer)
{
    writer.begin_chunk(kCompositionChunk, 1);
    // end_chunk runs even when the composition fails, and the composition's result is what is
    // answered.
    const int result = composition_->save(writer);
    writer.end_chunk();
    return result;
}

int SceneC::load(ChunkReaderC& reader)
{
    return for_each_chunk(reader, [&](uint32_t id, uint32_t version) -> int {
        // Any other chunk id or version is skipped.
        if (id == kCompositionChunk && version == 1) return composition_->load(reader);
        return kOk;
    });
}

const char* SceneC::get_file_name() const
{
    // The pointer is into the composition's name and lasts only until the composition is renamed.
    return composition_->get_name().c_str();
}

void SceneC::set_file_name(std::string_view name)
{
    composition_->set_name(std::string(name));
}

bool SceneC::create_new(DemoInterfaceC* demo)
{
    composition_->set_name("Scene");
    // Only the base is initialised here, with reason 0; the composition's effects are not.
    ImportableC::initialise(0, demo);
    return true;
}

void SceneC::initialise(int reason, DemoInterfaceC* demo)
{
    ImportableC::initialise(reason, demo);
    composition_->initialise_effects(reason, demo);
}

void SceneC::walk_file_references(const std::function<bool(FileHandleC*)>& visit) const
{
    for (int l = 0; l < composition_->get_layer_count(); ++l) {
        const LayerC* layer = composition_->get_layer(l);
        if (!layer) continue;
        for (int e = 0; e < layer->get_effect_count(); ++e) {
            const EffectC* effect = layer->get_effect(e);
            if (!effect) continue;
            for (int g = 0; g < effect->get_parameter_group_count(); ++g) {
                const ParameterGroupC* group = effect->get_parameter_group(g);
                if (!group) continue;
                for (int p = 0; p < group->get_parameter_count(); ++p) {
                    auto* parameter = dynamic_cast<const FileParameterC*>(group->get_parameter(p));
                    if (!parameter || parameter->get_type() != ParameterC::kFile) continue;
                    const ControllerC* controller = parameter->get_controller();
                    // An animated parameter with a controller gives the file of each key that
                    // holds one; any other parameter gives its single handle at index 0. Null
                    // entries at every level are skipped.
                    if ((parameter->get_param_flags() & ParamFlags::kAnimated) && controller) {
                        for (int k = 0; k < controller->get_key_count(); ++k) {
                            auto* key = dynamic_cast<const FileKeyC*>(controller->get_key(k));
                            if (FileHandleC* file = key ? key->get_file() : nullptr; file && !visit(file)) return;
                        }
                    } else if (FileHandleC* file = parameter->get_file_handle(0); file && !visit(file)) {
                        return;
                    }
                }
            }
        }
    }
}

int SceneC::get_referenced_file_count() const
{
    int count = 0;
    walk_file_references([&](FileHandleC*) {
        ++count;
        return true;
    });
    return count;
}

FileHandleC* SceneC::get_referenced_file(int index) const
{
    FileHandleC* found = nullptr;
    if (index < 0) return nullptr;
    int at = 0;
    walk_file_references([&](FileHandleC* file) {
        // Handles are counted in the same walk order as get_referenced_file_count, so indexes 0 to
        // count - 1 answer a handle and any larger index answers null.
        if (at++ != index) return true;
        found = file;
        return false;
    });
    return found;
}

void SceneC::update_file_references()
{
    ImportableC::update_file_references();
    composition_->update_parameter_references();
}

const char* SceneC::get_info_text() const
{
    // One static buffer serves every scene, so each call overwrites the text an earlier call
    // returned.
    static char text[256];
    std::snprintf(text, sizeof text, "%d x %d, %d layers", int(composition_->get_width()),
                  int(composition_->get_height()), composition_->get_layer_count());
    return text;
}

int32_t SceneC::get_duration() const
{
    return composition_->get_length();
}

float SceneC::get_end_time() const
{
    // The product is taken in 64 bits so a large length cannot overflow before the integer
    // division. For example, a length of 1000 with 512 steps gives 2000.0.
    return float(int64_t(composition_->get_length()) * composition_->get_steps_per_division() / 256);
}

}  // namespace lumivera
