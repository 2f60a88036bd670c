/*
 * Parameter groups keep an effect's parameters in list order and pass change notices on to that
 * effect. Saving writes a group chunk with the name and flags, then one chunk per parameter whose
 * id is 0x2000 plus the parameter id, beginning with the stored type. Loading matches those chunks
 * to existing parameters by id and type, so it never creates or removes a parameter. Parameters
 * are released only by a group without an owner: copy clones each parameter and reparents the
 * clone, while restore shares the source's list and effect. update_parameter_references_of walks
 * every group of an effect to refresh what its parameters refer to.
 */
#include "params/parameter_group.h"

#include "docfile/chunk_reader.h"
#include "docfile/chunk_writer.h"
#include "params/parameter.h"
#include "timeline/effect.h"

namespace lumivera {

namespace {
constexpr uint32_t kGroupChunk = 0x1000;
constexpr uint32_t kGroupChunkVersion = 1;
constexpr uint32_t kParameterChunkBase = 0x2000;
// Upper bound on the name read back on load.
constexpr size_t kNameBuffer = 256;

uint32_t parameter_chunk_id(int32_t id)
{
    // A parameter with id 3 gets chunk 0x2003.
    return kParameterChunkBase + static_cast<uint32_t>(id);
}
}  // namespace

ParameterGroupBaseC::ParameterGroupBaseC(EffectC* effect, std::string_view name, int32_t id)
    : name_(name), id_(id), effect_(effect)
{
}

int ParameterGroupBaseC::notify_changed(EditableObjectC* changed, uint32_t detail)
{
    return effect_ ? effect_->notify_changed(changed, detail) : 0;
}

void ParameterGroupBaseC::copy_base(const ParameterGroupBaseC& other, bool with_effect)
{
    name_ = other.name_;
    group_flags_ = other.group_flags_;
    id_ = other.id_;
    // copy keeps this group's own effect; restore takes the source's effect as well.
    if (with_effect) effect_ = other.effect_;
}

int ParameterGroupBaseC::save(ChunkWriterC& writer)
{
    writer.write_string_cut(name_, kMaxNameLength);
    return writer.write_value(group_flags_);
}

int ParameterGroupBaseC::load(ChunkReaderC& reader)
{
    if (int r = reader.read_string(name_, kNameBuffer); r != kOk) return r;
    return reader.read_value(group_flags_);
}

ParameterGroupC::~ParameterGroupC()
{
    release_parameters();
}

void ParameterGroupC::release_parameters()
{
    // A group with an owner shares its list with the source, so it must not release these
    // parameters.
    if (!get_owner())
        for (ParameterC* parameter : parameters_) parameter->release();
    parameters_.clear();
}

void ParameterGroupC::copy(EditableObjectC* other)
{
    auto* source = dynamic_cast<ParameterGroupC*>(other);
    if (!source || source == this) return;
    copy_base(*source, false);
    // The parameters held so far would be lost otherwise.
    release_parameters();
    for (ParameterC* parameter : source->parameters_) {
        // A parameter whose clone comes back null is left out, so the copy can hold fewer
        // parameters than the source.
        auto* clone = static_cast<ParameterC*>(parameter->clone());
        if (!clone) continue;
        // The clone's notices must go to this group, not to the source group.
        clone->set_parent(this);
        parameters_.push_back(clone);
    }
}

void ParameterGroupC::restore(EditableObjectC* other)
{
    auto* source = dynamic_cast<ParameterGroupC*>(other);
    if (!source || source == this) return;
    copy_base(*source, true);
    parameters_ = source->parameters_;
}

ParameterC* ParameterGroupC::get_parameter(int index) const
{
    if (index < 0 || index >= get_parameter_count()) return nullptr;
    return parameters_[size_t(index)];
}

ParameterGroupC* ParameterGroupC::add_parameter(ParameterC* parameter)
{
    if (parameter) parameters_.push_back(parameter);
    return this;
}

void ParameterGroupC::remove_parameter(int index)
{
    // The caller becomes responsible for the removed parameter, since it is not released here.
    if (index >= 0 && index < get_parameter_count()) parameters_.erase(parameters_.begin() + index);
}

ParameterC* ParameterGroupC::find_parameter(int32_t id) const
{
    // With duplicate ids, later parameters are never found.
    for (ParameterC* parameter : parameters_)
        if (parameter->get_id() == id) return parameter;
    return nullptr;
}

int ParameterGroupC::save(ChunkWriterC& writer)
{
    writer.begin_chunk(kGroupChunk, kGroupChunkVersion);
    ParameterGroupBaseC::save(writer);
    writer.end_chunk();
    for (ParameterC* parameter : parameters_) {
        // The chunk version is always 1, and the stored type comes first so that load can check
        // it.
        writer.begin_chunk(parameter_chunk_id(parameter->get_id()), 1);
        writer.write_value(static_cast<int32_t>(parameter->get_type()));
        parameter->save(writer);
        writer.end_chunk();
    }
    return kOk;
}

int ParameterGroupC::load(ChunkReaderC& reader)
{
    // Answers kEnd when the level ends normally.
    return for_each_chunk(reader, [&](uint32_t id, uint32_t version) -> int {
        // A group chunk of another version is skipped, and the name and flags keep their current
        // values.
        if (id == kGroupChunk) return version == kGroupChunkVersion ? ParameterGroupBaseC::load(reader) : int(kOk);
        // Ids below 0x2000, apart from the group chunk, are skipped.
        if (id < kParameterChunkBase) return kOk;
        for (ParameterC* parameter : parameters_) {
            if (parameter_chunk_id(parameter->get_id()) != id) continue;
            // A chunk whose stored type differs from the parameter's is skipped.
            int32_t type = 0;
            int result = reader.read_value(type);
            // On a type mismatch the result stays kOk, so the remaining data of this chunk goes
            // unread.
            if (result == kOk && type == parameter->get_type()) result = parameter->load(reader);
            return result;
        }
        // A chunk for an id that no parameter has is skipped.
        return kOk;
    });
}

void update_parameter_references_of(const EffectC& effect)
{
    // Each parameter's update_references decides what to register; for most types it does nothing.
    for (int g = 0; g < effect.get_parameter_group_count(); ++g) {
        const ParameterGroupC* group = effect.get_parameter_group(g);
        if (!group) continue;
        for (int p = 0; p < group->get_parameter_count(); ++p)
            if (ParameterC* parameter = group->get_parameter(p)) parameter->update_references();
    }
}

}  // namespace lumivera
