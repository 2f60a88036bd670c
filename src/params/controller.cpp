#include "params/controller.h"

#include "core/undo.h"
#include "docfile/chunk_reader.h"
#include "docfile/chunk_writer.h"
#include "params/file_key.h"
#include "params/float_key.h"
#include "params/truncate.h"
#include "params/parameter.h"

#include <algorithm>

namespace lumivera {

namespace {

constexpr uint32_t kSettingsChunk = 0x1000;
constexpr uint32_t kValueKeyChunk = 0x2000;
constexpr uint32_t kFileKeyChunk = 0x3000;
constexpr uint32_t kChunkVersion = 1;

// Channels of each controller type; types beyond the table keep the count they have.
constexpr int32_t kTypeChannels[] = {0, 1, 1, 2, 3, 4, 0};

}  // namespace

ControllerC::ControllerC(ParameterC* parameter, int type) : parameter_(parameter)
{
    set_type(type);
}

ControllerC::~ControllerC()
{
    release_keys();
}

void ControllerC::release_keys()
{
    if (owns_keys())
        for (const Slot& slot : keys_) slot.key->release();
    keys_.clear();
}

ControllerC::Slot ControllerC::make_slot(TimeKeyC* key)
{
    return {key, dynamic_cast<FloatKeyC*>(key), dynamic_cast<FileKeyC*>(key)};
}

void ControllerC::append_key(TimeKeyC* key)
{
    keys_.push_back(make_slot(key));
}

void ControllerC::set_type(int32_t type)
{
    type_ = type;
    if (type >= 0 && type < int32_t(std::size(kTypeChannels))) channel_count_ = kTypeChannels[type];
}

void ControllerC::copy(EditableObjectC* other)
{
    auto* source = dynamic_cast<ControllerC*>(other);
    if (!source || source == this) return;
    start_mode_ = source->start_mode_;
    end_mode_ = source->end_mode_;
    channel_count_ = source->channel_count_;
    type_ = source->type_;
    release_keys();
    keys_.reserve(source->keys_.size());
    for (const Slot& slot : source->keys_)
        if (auto* key = static_cast<TimeKeyC*>(slot.key->clone())) append_key(key);
}

void ControllerC::restore(EditableObjectC* other)
{
    auto* source = dynamic_cast<ControllerC*>(other);
    if (!source || source == this) return;
    start_mode_ = source->start_mode_;
    end_mode_ = source->end_mode_;
    type_ = source->type_;
    keys_ = source->keys_;
    if (!get_owner() && parameter_) parameter_->notify_changed(this);
}

TimeKeyC* ControllerC::get_key(int index) const
{
    if (index < 0 || index >= get_key_count()) return nullptr;
    return keys_[size_t(index)].key;
}

void ControllerC::delete_key(int index)
{
    if (index < 0 || index >= get_key_count()) return;
    TimeKeyC* key = keys_[size_t(index)].key;
    keys_.erase(keys_.begin() + index);
    if (UndoC* undo = get_undo())
        undo->add_object(key, UndoC::kDeleted);
    else if (owns_keys())
        key->release();
}

TimeKeyC* ControllerC::find_key(int32_t time) const
{
    for (const Slot& slot : keys_)
        if (slot.key->get_time() == time) return slot.key;
    return nullptr;
}

TimeKeyC* ControllerC::make_key(int32_t time) const
{
    TimeKeyC* key = type_ == kFile ? static_cast<TimeKeyC*>(new FileKeyC()) : new FloatKeyC(channel_count_);
    key->set_time(time);
    key->set_key_flags(type_ == kInt ? key_flags::kHold : type_ == kFile ? key_flags::kFileKey : key_flags::kSmooth);
    return key;
}

TimeKeyC* ControllerC::append_new_key(int32_t time)
{
    TimeKeyC* key = make_key(time);
    append_key(key);
    if (UndoC* undo = get_undo()) undo->add_object(key, UndoC::kCreated);
    return key;
}

TimeKeyC* ControllerC::add_key(int32_t time)
{
    TimeKeyC* key = make_key(time);
    if (type_ == kFile) {
        auto* file_key = static_cast<FileKeyC*>(key);
        // The new key continues the file of the key in effect before it (no wrapping).
        if (!keys_.empty()) {
            size_t source = keys_.size() - 1;
            for (size_t i = 1; i < keys_.size(); ++i)
                if (keys_[i].key->get_time() > time) {
                    source = i - 1;
                    break;
                }
            if (const FileKeyC* previous = keys_[source].file_key) {
                file_key->set_file(previous->get_file());
                file_key->set_time_scale(previous->get_time_scale());
            }
        }
    } else {
        float values[kMaxChannels] = {};
        evaluate(values, time);
        static_cast<FloatKeyC*>(key)->set_values(values);
    }
    append_key(key);
    sort_keys();
    update_tangents();
    if (UndoC* undo = get_undo()) undo->add_object(key, UndoC::kCreated);
    return key;
}

void ControllerC::sort_keys()
{
    std::stable_sort(keys_.begin(), keys_.end(),
                     [](const Slot& a, const Slot& b) { return a.key->get_time() < b.key->get_time(); });
}

int32_t ControllerC::get_start_time() const
{
    return keys_.empty() ? 0 : keys_.front().key->get_time();
}

int32_t ControllerC::get_end_time() const
{
    return keys_.empty() ? 0 : keys_.back().key->get_time();
}

int ControllerC::save(ChunkWriterC& writer)
{
    writer.begin_chunk(kSettingsChunk, kChunkVersion);
    const uint8_t settings[4] = {uint8_t(channel_count_), uint8_t(type_), uint8_t(start_mode_), uint8_t(end_mode_)};
    writer.write(settings, sizeof settings);
    writer.end_chunk();
    for (const Slot& slot : keys_) {
        // The key's class picks its chunk, not its flags: a loaded key may carry any flag bits,
        // and a value key stored as a file key (or the other way round) would be skipped on load.
        const bool file_key = slot.file_key != nullptr;
        writer.begin_chunk(file_key ? kFileKeyChunk : kValueKeyChunk, kChunkVersion);
        slot.key->save(writer);
        writer.end_chunk();
    }
    return writer.get_error();
}

int ControllerC::load_key(ChunkReaderC& reader, TimeKeyC* key)
{
    const int result = key->load(reader);
    append_key(key);
    return result;
}

int ControllerC::load(ChunkReaderC& reader)
{
    const int walked = for_each_chunk(reader, [&](uint32_t id, uint32_t version) -> int {
        if (version != kChunkVersion) return kOk;
        if (id == kSettingsChunk) {
            uint8_t settings[4] = {};
            if (int r = reader.read(settings, sizeof settings); r != kOk) return r;
            if (settings[0] > kMaxChannels) return reader.fail("Load Controller: more than 4 channels.");
            // Keys already read keep their kind and shape: settings that came after them and turn
            // a file controller into a value one (or back), or give another channel count, are not
            // taken, since the keys would then be saved under a type that skips them on load, or
            // read back with other channels than they hold.
            if (!keys_.empty() && ((settings[1] == kFile) != (type_ == kFile) || settings[0] != channel_count_))
                return kOk;
            channel_count_ = settings[0];
            type_ = settings[1];
            start_mode_ = settings[2];
            end_mode_ = settings[3];
        } else if (id == kValueKeyChunk) {
            // One key class per controller: a value key in a file controller is skipped.
            if (type_ != kFile) return load_key(reader, new FloatKeyC(channel_count_));
            reader.add_error_message("Load Controller: value key in a file controller skipped.");
        } else if (id == kFileKeyChunk) {
            if (type_ == kFile) return load_key(reader, new FileKeyC());
            reader.add_error_message("Load Controller: file key in a value controller skipped.");
        }
        return kOk;
    });
    if (walked != kEnd) return walked;
    reader.settle(this, [this] {
        sort_keys();
        update_tangents();
    });
    return kOk;
}

}  // namespace lumivera
