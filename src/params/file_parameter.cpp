/*
 * Holds a reference to an imported file, either as one constant file with a time offset and scale
 * or, when animated, through a file controller whose keys carry their own. Getters read the keys
 * when uses_keys() answers true and the constant otherwise; setters on an animated parameter
 * change or create the key at the given time, and set_file also sets the constant. A file becomes
 * the constant only when its importable passes the class filters. Saving writes common settings,
 * the keys, then the constant file and timing; loading reads the chunks back by id, with file
 * numbers patched in by the reader.
 */
#include "params/file_parameter.h"

#include "core/undo.h"
#include "docfile/chunk_reader.h"
#include "docfile/chunk_writer.h"
#include "params/controller.h"
#include "params/file_key.h"
#include "params/parameter_group.h"
#include "params/truncate.h"
#include "timeline/file_handle.h"
#include "timeline/importable.h"

namespace lumivera {

namespace {
constexpr uint32_t kFileChunk = 0x8000;
constexpr uint32_t kTimeChunk = 0x8001;
constexpr uint32_t kKeysChunk = 0x8002;
}  // namespace

FileParameterC::FileParameterC()
{
    add_param_flags(ParamFlags::kReference);
}

FileParameterC::FileParameterC(ParameterGroupC* parent, std::string_view name, ClassId super_class_filter,
                               ClassId class_filter, int32_t id, uint32_t style, bool)
    : ParameterC(parent, name, id, style), super_class_filter_(super_class_filter), class_filter_(class_filter)
{
    add_param_flags(ParamFlags::kAnimatable | ParamFlags::kReference);
    create_controller();
}

int FileParameterC::controller_type() const
{
    return ControllerC::kFile;
}

void FileParameterC::copy_value(const ParameterC& other, bool)
{
    const auto& source = static_cast<const FileParameterC&>(other);
    file_ = source.file_;
    super_class_filter_ = source.super_class_filter_;
    class_filter_ = source.class_filter_;
    time_offset_ = source.time_offset_;
    time_scale_ = source.time_scale_;
}

// A null filter matches any class; both filters must pass.
bool FileParameterC::takes(const ImportableC& importable) const
{
    return (class_filter_.is_null() || importable.get_class_id() == class_filter_) &&
           (super_class_filter_.is_null() || importable.get_super_class_id() == super_class_filter_);
}

FileHandleC* FileParameterC::accept(FileHandleC* file) const
{
    const ImportableC* importable = file ? file->get_importable() : nullptr;
    return importable && takes(*importable) ? file : nullptr;
}

const FileKeyC* FileParameterC::key_for_getters(int32_t time) const
{
    if (!uses_keys()) return nullptr;
    const ControllerC* controller = get_controller();
    const int count = controller->get_key_count();
    int index = 0;
    // Outside the keys the first or last key is used; the controller's repeat and loop modes are
    // not applied here. Inside, the scan stops on the last key at or before time, so times 0, 10,
    // 10, 20 at time 10 answer key 2, as the controller does.
    if (time <= controller->get_key(0)->get_time()) {
        index = 0;
    } else if (time >= controller->get_key(count - 1)->get_time()) {
        index = count - 1;
    } else {
        while (index + 1 < count && controller->get_key(index + 1)->get_time() <= time) ++index;
    }
    return dynamic_cast<const FileKeyC*>(controller->get_key(index));
}

FileKeyC* FileParameterC::key_for_setters(int32_t time)
{
    ControllerC* controller = get_controller();
    if (!is_animated() || !controller) return nullptr;
    TimeKeyC* key = controller->find_key(time);
    // add_key gives a new key the file and time scale of the key in effect before it, so setting
    // only the offset at a new time keeps the file.
    if (!key) key = controller->add_key(time);
    return dynamic_cast<FileKeyC*>(key);
}

int FileParameterC::set_file(int32_t time, FileHandleC* file)
{
    FileHandleC* accepted = accept(file);
    if (is_animated() && get_controller()) {
        UndoC* undo = get_undo();
        ControllerC* controller = get_controller();
        // The controller is opened for undo before key_for_setters may add a key to its list, and
        // the key is opened before it is changed.
        UndoC* controller_undo = undo ? controller->begin_editing(undo) : nullptr;
        if (FileKeyC* key = key_for_setters(time)) {
            UndoC* key_undo = undo ? key->begin_editing(undo) : nullptr;
            key->set_file(file);
            if (undo) key->set_undo(key_undo);
        }
        if (undo) controller->set_undo(controller_undo);
    }
    // The constant file changes whether or not the parameter is animated, and only to a file that
    // passes the filters, null otherwise.
    file_ = accepted;
    return notify_changed(this);
}

void FileParameterC::get_file(int32_t time, FileHandleC*& file, int32_t& local_time) const
{
    if (uses_keys()) {
        get_controller()->get_file(file, local_time, time);
        return;
    }
    file = file_;
    // Constant local time: time 100, offset -40, scale 0.5 gives 30.
    local_time = truncate_float_to_int32(float(int64_t(time) + time_offset_) * time_scale_);
}

FileHandleC* FileParameterC::get_file_handle(int32_t time) const
{
    FileHandleC* file = nullptr;
    int32_t local_time = 0;
    get_file(time, file, local_time);
    return file;
}

int FileParameterC::set_time_offset(int32_t time, int32_t offset)
{
    // Animated: only the key at time is changed, created if needed; the constant offset stays as
    // it was.
    if (is_animated() && get_controller()) {
        if (FileKeyC* key = key_for_setters(time)) key->set_time_offset(offset);
    } else {
        time_offset_ = offset;
    }
    return notify_changed(this);
}

int FileParameterC::set_time_scale(int32_t time, float scale)
{
    if (is_animated() && get_controller()) {
        if (FileKeyC* key = key_for_setters(time)) key->set_time_scale(scale);
    } else {
        time_scale_ = scale;
    }
    return notify_changed(this);
}

int32_t FileParameterC::get_time_offset(int32_t time) const
{
    if (uses_keys()) {
        const FileKeyC* key = key_for_getters(time);
        return key ? key->get_time_offset() : 0;
    }
    return time_offset_;
}

float FileParameterC::get_time_scale(int32_t time) const
{
    if (uses_keys()) {
        const FileKeyC* key = key_for_getters(time);
        return key ? key->get_time_scale() : 1.0f;
    }
    return time_scale_;
}

int32_t FileParameterC::get_duration(int32_t time) const
{
    FileHandleC* file = file_;
    float scale = time_scale_;
    if (uses_keys()) {
        const FileKeyC* key = key_for_getters(time);
        file = key ? key->get_file() : nullptr;
        scale = key ? key->get_time_scale() : 1.0f;
    }
    ImportableC* importable = file ? file->get_importable() : nullptr;
    if (!importable) return -1;
    // Duration in parameter time: a file lasting 100 at scale 2 lasts 50. No file or no importable
    // gives -1.
    return truncate_float_to_int32(float(importable->get_duration()) / scale);
}

float FileParameterC::get_file_start_time(int32_t time) const
{
    FileHandleC* file = get_file_handle(time);
    ImportableC* importable = file ? file->get_importable() : nullptr;
    return importable ? importable->get_start_time() : 0.0f;
}

float FileParameterC::get_file_end_time(int32_t time) const
{
    FileHandleC* file = get_file_handle(time);
    ImportableC* importable = file ? file->get_importable() : nullptr;
    return importable ? importable->get_end_time() : 0.0f;
}

void FileParameterC::notify_file_changed(FileHandleC* file)
{
    bool uses = false;
    if (uses_keys()) {
        const ControllerC* controller = get_controller();
        // Stops at the first key naming the file; only the parent is told.
        for (int i = 0; i < controller->get_key_count() && !uses; ++i)
            if (auto* key = dynamic_cast<const FileKeyC*>(controller->get_key(i))) uses = key->get_file() == file;
    } else {
        uses = file_ == file;
    }
    if (uses && get_parent()) get_parent()->notify_changed(this);
}

void FileParameterC::update_references()
{
    if (uses_keys()) {
        const ControllerC* controller = get_controller();
        // add_reference is called once per key naming the file, so a file named by two keys is
        // added twice.
        for (int i = 0; i < controller->get_key_count(); ++i)
            if (auto* key = dynamic_cast<const FileKeyC*>(controller->get_key(i)))
                if (FileHandleC* file = key->get_file()) file->add_reference(this);
    } else if (file_) {
        file_->add_reference(this);
    }
}

void FileParameterC::drop_file(const FileHandleC* file)
{
    if (!file) return;
    // Both the constant and every key are cleared, whether or not keys are in use.
    if (file_ == file) file_ = nullptr;
    if (const ControllerC* controller = get_controller())
        for (int i = 0; i < controller->get_key_count(); ++i)
            if (auto* key = dynamic_cast<FileKeyC*>(controller->get_key(i)); key && key->get_file() == file)
                key->set_file(nullptr);
}

int FileParameterC::save(ChunkWriterC& writer)
{
    save_common(writer, false);
    // Keys are written only when there are some; the file and time chunks only when a constant
    // file is set, so an offset and scale without a file are not saved and a load leaves them as
    // they were.
    if (ControllerC* controller = get_controller(); controller && controller->get_key_count() > 0) {
        writer.begin_chunk(kKeysChunk, kMaxChunkVersion);
        controller->save(writer);
        writer.end_chunk();
    }
    if (file_) {
        writer.begin_chunk(kFileChunk, kMaxChunkVersion);
        writer.write_value(static_cast<int32_t>(file_->get_index()));
        writer.write_class_id(super_class_filter_);
        writer.write_class_id(class_filter_);
        writer.end_chunk();
        writer.begin_chunk(kTimeChunk, kMaxChunkVersion);
        writer.write_value(time_offset_);
        writer.write_value(time_scale_);
        writer.end_chunk();
    }
    return writer.get_error();
}

int FileParameterC::load(ChunkReaderC& reader)
{
    return end_as_ok(for_each_chunk(reader, [&](uint32_t id, uint32_t version) -> int {
        if (id == kFileChunk) {
            // The file chunk checks its own versions before the general check below: version 1
            // stores the super class filter as one 32-bit value, taken as ClassId(0, value);
            // version 2 stores a full class id.
            if (version != 1 && version != 2) return kOk;
            int32_t file_number = -1;
            if (int r = reader.read_value(file_number); r != kOk) return r;
            if (version == 2) {
                if (int r = reader.read_class_id(super_class_filter_); r != kOk) return r;
            } else {
                uint32_t second = 0;
                if (int r = reader.read_value(second); r != kOk) return r;
                super_class_filter_ = ClassId(0, second);
            }
            if (int r = reader.read_class_id(class_filter_); r != kOk) return r;
            // The file number is patched into file_ by the reader once the document's files are
            // known.
            reader.add_file_handle_patch(&file_, file_number);
            return kOk;
        }
        if (version > kMaxChunkVersion) return kOk;
        if (id == kCommonChunk) return read_common(reader, false);
        if (id == kTimeChunk) {
            if (int r = reader.read_value(time_offset_); r != kOk) return r;
            return reader.read_value(time_scale_);
        }
        // Keys load into the controller only if one exists; otherwise nothing is read from the
        // chunk.
        if (id == kKeysChunk && get_controller()) return get_controller()->load(reader);
        return kOk;
    }));
}

}  // namespace lumivera
