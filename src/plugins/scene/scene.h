#pragma once

// The public face of the scene plug-in: the "Scene" importable, a whole composition held in the
// file list, which the scene effect draws inside a rectangle and "Scene to Image" into a picture.
#include "core/class_descriptor.h"
#include "timeline/importable.h"

#include <cstdint>
#include <functional>

namespace lumivera {

class CompositionC;

class SceneC : public ImportableC {
public:
    static constexpr ClassId kClassId = class_ids::kScene;
    static constexpr const char* kClassName = "Scene";
    // The composition's chunks, wrapped.
    static constexpr uint32_t kCompositionChunk = 0x1000;

    SceneC();
    ~SceneC() override;

    static const ClassDescriptorC& descriptor();

    ObjectC* create() override;
    // A restore copy shares the layers of the given scene's composition.
    EditableObjectC* create_with_owner(EditableObjectC* owner) override;
    void copy(EditableObjectC* other) override;
    void restore(EditableObjectC* other) override;
    // A change of the composition goes on to the file handle, once: a scene whose composition
    // refers to the scene itself would otherwise pass the change round for ever.
    int notify_changed(EditableObjectC* changed = nullptr, uint32_t detail = 0) override;
    int save(ChunkWriterC& writer) override;
    int load(ChunkReaderC& reader) override;

    const char* get_file_name() const override;
    void set_file_name(std::string_view name) override;
    bool create_new(DemoInterfaceC* demo) override;
    bool reserved() override { return true; }
    // Initialises the nested composition's effects too.
    void initialise(int reason, DemoInterfaceC* demo) override;
    // The files the nested composition's file parameters use, each key of an animated one.
    int get_referenced_file_count() const override;
    FileHandleC* get_referenced_file(int index) const override;
    void update_file_references() override;
    ClassId get_super_class_id() const override { return super_class::kGeometryImportable; }
    ClassId get_class_id() const override { return kClassId; }
    const char* get_class_name() const override { return kClassName; }
    const char* get_info_text() const override;
    void update(int32_t time) override { (void)time; }
    int32_t get_duration() const override;
    float get_start_time() const override { return 0.0f; }
    float get_end_time() const override;
    ClassId get_default_effect_class_id() const override { return class_ids::kSceneEffect; }
    bool equals(const ImportableC* other) const override
    {
        (void)other;
        return false;
    }

    CompositionC* get_composition() const { return composition_; }

private:
    // Calls `visit` with each file handle the nested composition uses, in walk order, until it
    // answers false.
    void walk_file_references(const std::function<bool(FileHandleC*)>& visit) const;

    CompositionC* composition_ = nullptr;
    bool notifying_ = false;
};

}  // namespace lumivera
