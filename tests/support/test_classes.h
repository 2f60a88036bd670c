/*
 * Defines small plug-in classes for tests, together with the descriptors that let a ClassRegistryC
 * know them. TestEffectC saves only the shared effect data, inside one chunk, and records each
 * render into an optional log owned by the caller. TestImportableC keeps a file name and an
 * optional reference to another file entry, restored through a file-handle patch. TestDeviceC is a
 * template whose arguments fix the super class and class id it reports. register_test_classes
 * registers the effect, importable and component descriptors, and adds the graphics device
 * descriptor only when asked.
 */
#pragma once

// Small plug-in classes for tests, registered where no real plug-in exists: an effect that
// records its render calls, an importable that can refer to another file entry, a graphics
// device and another device component. Header-only, so that any test folder can include it.

#include "core/class_descriptor.h"
#include "core/class_ids.h"
#include "core/class_registry.h"
#include "core/device_interface.h"
#include "docfile/chunk_reader.h"
#include "docfile/chunk_writer.h"
#include "timeline/effect.h"
#include "timeline/importable.h"

#include <string>
#include <vector>

namespace lumivera::test {

inline constexpr ClassId kTestEffectClassId{0x7e570001, 1};
inline constexpr ClassId kTestImportableClassId{0x7e570002, 1};
inline constexpr ClassId kTestDeviceClassId{0, 0x2710};  // the class id of the default graphics device
inline constexpr ClassId kTestComponentClassId{0x7e570003, 1};

// An effect that appends "<name>@<local time>" to a log on every render.
class TestEffectC : public EffectC {
public:
    ObjectC* create() override { return new TestEffectC(); }
    void copy(EditableObjectC* other) override
    {
        EffectC::copy(other);
        // Only the log pointer is copied, so a copy writes to the same vector as its source, while
        // initialise_count starts again at zero. A source of another type copies nothing beyond
        // what EffectC::copy does.
        if (auto* source = dynamic_cast<TestEffectC*>(other)) render_log = source->render_log;
    }
    // Chunk 0x1000 with the common effect data.
    int save(ChunkWriterC& writer) override
    {
        writer.begin_chunk(0x1000, 1);
        EffectC::save(writer);
        writer.end_chunk();
        return writer.get_error();
    }
    int load(ChunkReaderC& reader) override
    {
        return end_as_ok(for_each_chunk(reader, [&](uint32_t id, uint32_t version) {
            // Any other id or version answers kOk without reading, so such chunks leave the effect
            // unchanged.
            return id == 0x1000 && version == 1 ? EffectC::load(reader) : kOk;
        }));
    }
    int get_parameter_group_count() const override { return 0; }
    ParameterGroupC* get_parameter_group(int) const override { return nullptr; }
    void update_parameter_references() override {}
    ClassId get_class_id() const override { return kTestEffectClassId; }
    const char* get_class_name() const override { return "Test Effect"; }
    void set_main_file(FileHandleC*, int32_t) override {}
    ParameterC* get_default_parameter(int) override { return nullptr; }
    bool hit_test(const Vector2C&) override { return false; }
    void render(int32_t time) override
    {
        // Nothing is recorded while render_log is null. An effect named Blur rendered at time 512
        // appends "Blur@512".
        if (render_log) render_log->push_back(std::string(get_name()) + "@" + std::to_string(time));
    }
    void get_bounds(BBox2C&) override {}
    void get_transform(Matrix2C&) override {}
    void initialise(int reason, DemoInterfaceC* demo) override
    {
        EffectC::initialise(reason, demo);
        // Counted after the base initialisation, so tests can check how often initialise ran.
        ++initialise_count;
    }

    std::vector<std::string>* render_log = nullptr;
    int initialise_count = 0;
};

// An importable that stores its file name and, optionally, the position of another file entry it
// uses (resolved by file-handle patching).
class TestImportableC : public ImportableC {
public:
    ObjectC* create() override { return new TestImportableC(); }
    void copy(EditableObjectC* other) override
    {
        if (auto* source = dynamic_cast<TestImportableC*>(other)) {
            file_name_ = source->file_name_;
            referenced_ = source->referenced_;
        }
    }
    // Chunk 0x1000: the file name; chunk 0x1001: the referenced entry's index, or -1.
    int save(ChunkWriterC& writer) override
    {
        writer.begin_chunk(0x1000, 1);
        // The name is cut to kMaxNameLength on save, while load accepts up to 256.
        writer.write_string_cut(file_name_, kMaxNameLength);
        writer.end_chunk();
        writer.begin_chunk(0x1001, 1);
        // Writes saved_reference_index as the test set it, not anything derived from referenced_,
        // so the test chooses which entry index the file names.
        writer.write_value(saved_reference_index);
        writer.end_chunk();
        return writer.get_error();
    }
    int load(ChunkReaderC& reader) override
    {
        return end_as_ok(for_each_chunk(reader, [&](uint32_t id, uint32_t version) {
            if (version != 1) return int(kOk);
            if (id == 0x1000) return reader.read_string(file_name_, 256);
            if (id == 0x1001) {
                int32_t index = -1;
                if (int r = reader.read_value(index); r != kOk) return r;
                // -1 means no reference. Any other index only registers a patch, so referenced_ is
                // filled in with that entry's handle later, not here.
                if (index != -1) reader.add_file_handle_patch(&referenced_, index);
            }
            return int(kOk);
        }));
    }
    const char* get_file_name() const override { return file_name_.c_str(); }
    void set_file_name(std::string_view name) override { file_name_ = name; }
    // One referenced file while referenced_ is set, none otherwise. Index 0 is the only one that
    // answers it.
    int get_referenced_file_count() const override { return referenced_ ? 1 : 0; }
    FileHandleC* get_referenced_file(int index) const override { return index == 0 ? referenced_ : nullptr; }
    ClassId get_super_class_id() const override { return super_class::kGeometryImportable; }
    ClassId get_class_id() const override { return kTestImportableClassId; }
    const char* get_class_name() const override { return "Test Importable"; }
    const char* get_info_text() const override { return "test asset"; }
    void update(int32_t) override {}
    int32_t get_duration() const override { return -1; }
    float get_start_time() const override { return 0.0f; }
    float get_end_time() const override { return 0.0f; }
    ClassId get_default_effect_class_id() const override { return kTestEffectClassId; }
    int notify_changed(EditableObjectC* changed = nullptr, uint32_t detail = 0) override
    {
        // Counted before forwarding to ImportableC, so every call is counted whatever the base
        // returns.
        ++changed_count;
        return ImportableC::notify_changed(changed, detail);
    }

    FileHandleC* referenced_ = nullptr;
    int32_t saved_reference_index = -1;
    int changed_count = 0;

private:
    std::string file_name_;
};

// A device component that answers the given category.
template <uint32_t kSuperWord, uint32_t kClassFirst, uint32_t kClassSecond>
class TestDeviceC : public DeviceInterfaceC {
public:
    ObjectC* create() override { return new TestDeviceC(); }
    // The first word of the super class id is always 0, and only the second comes from the
    // template.
    ClassId get_super_class_id() const override { return {0, kSuperWord}; }
    ClassId get_class_id() const override { return {kClassFirst, kClassSecond}; }
    const char* get_name() const override { return "Test Device"; }
};

using TestGraphicsDeviceC = TestDeviceC<0x03000001, 0, 0x2710>;
using TestComponentC = TestDeviceC<1, 0x7e570003, 1>;

// The descriptors are inline variables with static storage duration, so the addresses handed to
// register_class stay valid for the whole program.
inline const SimpleClassDescriptor<TestEffectC> kTestEffectDescriptor{
    {ClassDescriptorC::kEffect, kTestEffectClassId, super_class::kEffect, "Test Effect", "records its renders"}};
inline const SimpleClassDescriptor<TestImportableC> kTestImportableDescriptor{
    {ClassDescriptorC::kImporter, kTestImportableClassId, super_class::kGeometryImportable, "Test Importable",
     "a named asset"}};
// Its class id equals TestGraphicsDeviceC's template arguments 0 and 0x2710, just as
// kTestComponentClassId equals TestComponentC's 0x7e570003 and 1.
inline const SimpleClassDescriptor<TestGraphicsDeviceC> kTestGraphicsDeviceDescriptor{
    {ClassDescriptorC::kDeviceDriver, kTestDeviceClassId, super_class::kGraphicsDevice, "Test Device",
     "a graphics device that draws nothing"}};
inline const SimpleClassDescriptor<TestComponentC> kTestComponentDescriptor{
    {ClassDescriptorC::kOther, kTestComponentClassId, ClassId{0, 1}, "Test Component", "another device component"}};

// The effect and the importable, and the graphics device unless `with_device` is false.
inline void register_test_classes(ClassRegistryC& registry, bool with_device = true)
{
    registry.register_class(&kTestEffectDescriptor);
    registry.register_class(&kTestImportableDescriptor);
    registry.register_class(&kTestComponentDescriptor);
    if (with_device) registry.register_class(&kTestGraphicsDeviceDescriptor);
}

}  // namespace lumivera::test
