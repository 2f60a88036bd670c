#pragma once

#include "core/class_id.h"
#include "params/parameter.h"
#include "timeline/file_handle.h"

namespace lumivera {

class FileHandleC;
class FileKeyC;
class ImportableC;

// Refers to an imported file (picture, 3D scene, nested composition), optionally switching files
// over time with file keys, and maps demo time to the file's own time.
class FileParameterC : public ParameterC, public FileReferrer {
public:
    FileParameterC();
    FileParameterC(ParameterGroupC* parent, std::string_view name, ClassId super_class_filter, ClassId class_filter,
                   int32_t id, uint32_t style, bool animatable);

    int get_type() const override { return kFile; }
    void set_increment(float) override {}
    float get_increment() const override { return 1.0f; }
    int save(ChunkWriterC& writer) override;
    int load(ChunkReaderC& reader) override;

    // Files the filters refuse become no file; when animated the key at `time` takes `file`
    // itself.
    virtual int set_file(int32_t time, FileHandleC* file);
    virtual void get_file(int32_t time, FileHandleC*& file, int32_t& local_time) const;
    virtual FileHandleC* get_file_handle(int32_t time) const;
    virtual ClassId get_super_class_filter() const { return super_class_filter_; }
    virtual ClassId get_class_filter() const { return class_filter_; }
    virtual void set_super_class_filter(ClassId id) { super_class_filter_ = id; }
    virtual void set_class_filter(ClassId id) { class_filter_ = id; }
    // Whether the filters take files of this importable (null filters take every file).
    bool takes(const ImportableC& importable) const;
    virtual int set_time_offset(int32_t time, int32_t offset);
    virtual int set_time_scale(int32_t time, float scale);
    virtual int32_t get_time_offset(int32_t time) const;
    virtual float get_time_scale(int32_t time) const;
    // The file's own length in demo ticks at the scale in use, -1 without file or importable.
    virtual int32_t get_duration(int32_t time) const;
    virtual float get_file_start_time(int32_t time) const;
    virtual float get_file_end_time(int32_t time) const;
    // Passes a change of `file` on to the parent when this parameter uses it.
    virtual void notify_file_changed(FileHandleC* file);
    // Registers this parameter with every file it refers to.
    void update_references() override;
    // Stops referring to `file`, as a constant and in every key: the file is going away.
    void drop_file(const FileHandleC* file) override;

    // The unanimated file, offset and scale as a document holds them (no filter, no key).
    FileHandleC* get_constant_file() const { return file_; }
    int32_t get_constant_time_offset() const { return time_offset_; }
    float get_constant_time_scale() const { return time_scale_; }
    void set_constant_file(FileHandleC* file) { file_ = file; }
    void set_constant_time_offset(int32_t offset) { time_offset_ = offset; }
    void set_constant_time_scale(float scale) { time_scale_ = scale; }

protected:
    ParameterC* new_instance() const override { return new FileParameterC(); }
    int controller_type() const override;
    void copy_value(const ParameterC& other, bool restoring) override;
    bool restores_controller() const override { return false; }

private:
    // The key the getters use at `time`: the out-of-range modes do not apply.
    const FileKeyC* key_for_getters(int32_t time) const;
    // The key at exactly `time`, added when missing; null unless the setters write keys.
    FileKeyC* key_for_setters(int32_t time);
    FileHandleC* accept(FileHandleC* file) const;

    FileHandleC* file_ = nullptr;  // not owned; patched in after the document's files are known
    ClassId super_class_filter_;
    ClassId class_filter_;
    int32_t time_offset_ = 0;
    float time_scale_ = 1.0f;
};

}  // namespace lumivera
