#pragma once

// A document whose nested scene, rendered picture and 3D scene refer to each other in a cycle:
// the scene "Loop" shows itself, the picture rendered from it, and a 3D square textured with that
// picture, which the picture in turn renders from "Loop". The main composition (64 x 48, 2048
// ticks) shows all three and a spline. Used by the cycle test and as a fuzzing seed; needs no
// test framework.

#include "core/device_context.h"
#include "docfile/chunk_reader.h"
#include "docfile/chunk_writer.h"
#include "gldevice/gl_device_driver.h"
#include "plugins/image/image_effect.h"
#include "plugins/scene/scene.h"
#include "plugins/scene/scene_effect.h"
#include "plugins/scene/scene_to_image.h"
#include "plugins/scene3d/ase_importer.h"
#include "plugins/scene3d/simple_engine_effect.h"
#include "plugins/spline/spline_effect.h"
#include "plugins/spline/spline_importer.h"
#include "scene3d/scene_bytes.h"
#include "timeline/composition.h"
#include "timeline/document.h"
#include "timeline/file_handle.h"
#include "timeline/file_list.h"
#include "timeline/layer.h"
#include "timeline/time_segment_list.h"

#include <string>
#include <vector>

namespace lumivera::test {

namespace cycle_detail {

inline LayerC& layer_of(CompositionC& composition)
{
    auto* layer = new LayerC();
    layer->get_time_segments()->add_key(0);
    layer->get_time_segments()->add_key(1 << 30);
    composition.add_layer(layer);
    return *layer;
}

template <typename E>
E& effect_of(LayerC& layer, FileHandleC* file)
{
    auto* effect = new E();
    effect->get_time_segments()->add_key(0);
    effect->get_time_segments()->add_key(1 << 30);
    layer.add_effect(effect);
    effect->set_main_file(file, 0);
    return *effect;
}

// A textured square seen by a camera four units in front of it; its texture is file `texture`.
inline bool load_textured_square(AseImporterC& importer, FileHandleC* texture, const std::string& scratch_path)
{
    StoredScene stored;
    StoredNode square_node;
    square_node.object_index = 0;
    square_node.object_type = SceneObjectC::kMesh;
    StoredNode eye;
    eye.object_index = 1;
    eye.object_type = SceneObjectC::kCamera;
    eye.position = {0, 0, 4};
    stored.root.children = {square_node, eye};
    stored.texture_files = {0};
    StoredObject mesh;
    mesh.batches = {square(1.0f, 0.0f, true, 0)};
    StoredObject camera;
    camera.type = SceneObjectC::kCamera;
    camera.target = 1;
    stored.objects = {mesh, camera};
    const std::vector<uint8_t> bytes = SceneBytes(stored, 6).bytes();

    ChunkWriterC writer;
    if (writer.open(scratch_path.c_str(), kDocumentMagic) != kOk) return false;
    writer.begin_chunk(0x100, 1);
    writer.begin_chunk(AseImporterC::kSceneChunk, 6);
    writer.write(bytes.data(), bytes.size());
    writer.end_chunk();
    writer.end_chunk();
    if (writer.close() != kOk) return false;
    ChunkReaderC reader;
    if (reader.open(scratch_path.c_str(), kDocumentMagic) != kOk || reader.open_chunk() != kOk ||
        importer.load(reader) != kEnd)
        return false;
    for (int i = 0; i < reader.get_file_handle_patch_count(); ++i) *reader.get_file_handle_patch_target(i) = texture;
    return true;
}

}  // namespace cycle_detail

// Fills an empty document; `scratch_path` is a file it may write and leave behind.
inline bool fill_cycle_document(Document& document, const std::string& scratch_path)
{
    using namespace cycle_detail;
    FileListC& files = document.get_file_list();
    auto* scene = new SceneC();
    scene->set_file_name("Loop");
    FileHandleC* scene_file = files.add_file(scene, nullptr);
    auto* picture = new SceneToImageC();
    picture->set_file_name("Loop picture");
    picture->set_scene_file(scene_file);
    FileHandleC* picture_file = files.add_file(picture, nullptr);
    auto* model = new AseImporterC();
    model->set_file_name("square");
    FileHandleC* model_file = files.add_file(model, nullptr);
    if (!load_textured_square(*model, picture_file, scratch_path)) return false;
    auto* spline = new SplineImporterC();
    spline->set_file_name("curve");
    spline->set_knots({{{0, 0, 0}, {-5, 0, 0}, {5, 0, 0}},
                       {{30, 20, 0}, {25, 20, 0}, {35, 20, 0}},
                       {{60, 0, 0}, {55, 0, 0}, {65, 0, 0}}});
    FileHandleC* spline_file = files.add_file(spline, nullptr);

    CompositionC& nested = *scene->get_composition();
    nested.set_size(64, 48);
    nested.set_length(1024);
    LayerC& inner = layer_of(nested);
    effect_of<SceneEffectC>(inner, scene_file);
    effect_of<ImageEffectC>(inner, picture_file);
    effect_of<SimpleEngineEffectC>(inner, model_file);

    CompositionC& main = document.get_composition();
    main.set_size(64, 48);
    main.set_length(2048);
    LayerC& outer = layer_of(main);
    effect_of<SceneEffectC>(outer, scene_file);
    effect_of<ImageEffectC>(outer, picture_file);
    effect_of<SimpleEngineEffectC>(outer, model_file);
    effect_of<SplineEffectC>(outer, spline_file);
    document.get_device_context().add(new GlDeviceDriver());
    return true;
}

}  // namespace lumivera::test
