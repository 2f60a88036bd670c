#pragma once

#include "core/class_ids.h"
#include "core/editable_object.h"

#include <cstdint>
#include <string_view>

namespace lumivera {

class DemoInterfaceC;
class FileHandleC;

// An imported or generated asset held by the file list: a picture, a 3D scene, a spline, a nested
// composition. The document stores the asset's data; the player never imports from files.
class ImportableC : public EditableObjectC {
public:
    ClassId get_base_class_id() const override { return base_class::kImportable; }
    // Passes the change on to the file handle, which tells everything that refers to the file.
    int notify_changed(EditableObjectC* changed = nullptr, uint32_t detail = 0) override;
    int save(ChunkWriterC& writer) override = 0;
    int load(ChunkReaderC& reader) override = 0;

    virtual const char* get_file_name() const = 0;
    virtual void set_file_name(std::string_view name) = 0;
    // Builds the asset from a file; the base cannot.
    virtual bool import_file(const char* source)
    {
        (void)source;
        return false;
    }
    // Makes the asset without a file; the base cannot.
    virtual bool create_new(DemoInterfaceC* demo)
    {
        (void)demo;
        return false;
    }
    // The asset's settings step; the base has nothing to configure.
    virtual bool configure() { return true; }
    virtual bool reserved() { return false; }
    // Keeps the demo interface (a null one keeps the previous); pictures create their textures
    // for reason 1 and drop them for reason 2.
    virtual void initialise(int reason, DemoInterfaceC* demo);
    // File handles of other entries this asset uses.
    virtual int get_referenced_file_count() const { return 0; }
    virtual FileHandleC* get_referenced_file(int index) const
    {
        (void)index;
        return nullptr;
    }
    // Registers this asset with every file handle it uses.
    virtual void update_file_references();
    virtual ClassId get_super_class_id() const = 0;
    virtual ClassId get_class_id() const = 0;
    virtual const char* get_class_name() const = 0;
    virtual const char* get_info_text() const = 0;
    // Brings the asset to a time in ticks (animated scenes, generated pictures).
    virtual void update(int32_t time) = 0;
    // The asset's own length in ticks, -1 when it has none.
    virtual int32_t get_duration() const = 0;
    virtual float get_start_time() const = 0;
    virtual float get_end_time() const = 0;
    virtual ClassId get_default_effect_class_id() const = 0;
    // Same class and the same file name (case-sensitive).
    virtual bool equals(const ImportableC* other) const;

    DemoInterfaceC* get_demo_interface() const { return demo_; }
    FileHandleC* get_file_handle() const { return file_handle_; }
    void set_file_handle(FileHandleC* handle) { file_handle_ = handle; }

private:
    DemoInterfaceC* demo_ = nullptr;
    FileHandleC* file_handle_ = nullptr;
};

}  // namespace lumivera
