#pragma once

// The public face of the 3D scene plug-in: the importable that holds a scene, and the scene model
// that effects draw or take camera views from.
#include "core/class_descriptor.h"
#include "plugins/scene3d/scene_model.h"
#include "timeline/importable.h"

#include <memory>
#include <string>

namespace lumivera {

// The importable holding one animated 3D scene, restored from the document's compact binary
// form. It resolves the scene's textures to pictures of the file list and turns demo time into
// scene time.
class AseImporterC : public ImportableC {
public:
    static constexpr ClassId kClassId = class_ids::kAseImporter;
    static constexpr const char* kClassName = "3D Scene";
    // The export file's name, then the scene in the format its chunk version names.
    static constexpr uint32_t kNameChunk = 0x1000;
    static constexpr uint32_t kSceneChunk = 0x2000;

    AseImporterC() = default;
    ~AseImporterC() override;

    static const ClassDescriptorC& descriptor();

    ObjectC* create() override;
    // Keeps nothing: the scene is the document's, not the editor's.
    void copy(EditableObjectC* other) override { (void)other; }
    void restore(EditableObjectC* other) override;
    int save(ChunkWriterC& writer) override;
    int load(ChunkReaderC& reader) override;

    const char* get_file_name() const override { return file_name_.c_str(); }
    void set_file_name(std::string_view name) override { file_name_ = std::string(name); }
    // Scenes come only from documents: importing drops the scene.
    bool import_file(const char* source) override;
    int get_referenced_file_count() const override;
    FileHandleC* get_referenced_file(int index) const override;
    ClassId get_super_class_id() const override { return super_class::kGeometryImportable; }
    ClassId get_class_id() const override { return kClassId; }
    const char* get_class_name() const override { return kClassName; }
    const char* get_info_text() const override { return ""; }
    // Passes demo time `time` on to the scene's textures, then evaluates the scene at it.
    void update(int32_t time) override;
    // The frame range in demo ticks, saturated to the int32 range; -1 without a scene, a demo
    // interface or a frame rate.
    int32_t get_duration() const override;
    float get_start_time() const override;
    float get_end_time() const override;
    ClassId get_default_effect_class_id() const override { return class_ids::kSimpleEngineEffect; }

    // Looks up the GL device; nothing depends on it.
    virtual void device_changed(int reason);
    virtual Scene3DC* get_scene() const { return scene_.get(); }

    // For the builder: takes a scene made elsewhere.
    void set_scene(std::unique_ptr<Scene3DC> scene) { scene_ = std::move(scene); }

private:
    // Nested scenes are drawn at most 16 levels deep; updates of one scene inside its own update
    // follow the same bound.
    static constexpr int kMaxUpdateDepth = 16;
    // Counts one level of update for as long as it lives.
    struct UpdateLevel {
        explicit UpdateLevel(int& depth) : depth_(depth) { ++depth_; }
        ~UpdateLevel() { --depth_; }
        UpdateLevel(const UpdateLevel&) = delete;
        UpdateLevel& operator=(const UpdateLevel&) = delete;
        int& depth_;
    };

    std::string file_name_;
    int update_depth_ = 0;
    std::unique_ptr<Scene3DC> scene_;
};

}  // namespace lumivera
