/*
 * Holds an ordered list of heap-allocated link entries, each pairing a target effect (possibly
 * null) with a stored position in a layer. Targets pass a class filter and a super-class filter
 * before they are stored. Every edit ends in notify_changed, which passes the change up through
 * the parent group. Entries are deleted only when the parameter has no owner; a copy with an owner
 * shares its source's entries. Saving writes one chunk per non-null target holding its layer
 * position; loading rebuilds entries with null targets and that position, and registers them with
 * the reader as deferred references.
 */
#include "params/link_parameter.h"

#include "docfile/chunk_reader.h"
#include "docfile/chunk_writer.h"
#include "params/parameter_group.h"
#include "timeline/effect.h"
#include "timeline/layer.h"

namespace lumivera {

namespace {

// Written once for each linked target; on load, chunks of any other version create no entry.
constexpr uint32_t kLinkChunk = 0x9000;
constexpr uint32_t kLinkChunkVersion = 2;

// The target's position among the effects of its own layer, -1 without layer or when missing.
int32_t position_in_layer(EffectC* target)
{
    // A linear search: a target that is the third effect of its layer gives 2, and a target with
    // no layer gives -1, which save then writes as is.
    LayerC* layer = target->get_layer();
    if (!layer) return -1;
    for (int i = 0; i < layer->get_effect_count(); ++i)
        if (layer->get_effect(i) == target) return i;
    return -1;
}

}  // namespace

LinkParameterC::LinkParameterC(ParameterGroupC* parent, std::string_view name, ClassId super_class_filter,
                               ClassId class_filter, int32_t id, uint32_t style)
    : ParameterC(parent, name, id, style), super_class_filter_(super_class_filter), class_filter_(class_filter)
{
}

LinkParameterC::~LinkParameterC()
{
    free_entries();
}

void LinkParameterC::free_entries()
{
    // Entries are deleted only without an owner, because a copy with an owner shares them with its
    // source; the list is emptied in both cases.
    if (!get_owner())
        for (Entry* entry : entries_) delete entry;
    entries_.clear();
}

void LinkParameterC::copy_value(const ParameterC& other, bool restoring)
{
    // The cast relies on copy and restore, which call this only after matching get_type.
    const auto& source = static_cast<const LinkParameterC&>(other);
    super_class_filter_ = source.super_class_filter_;
    class_filter_ = source.class_filter_;
    if (restoring) {
        // Restore copies and the parameter they were made from share their entries.
        entries_ = source.entries_;
        return;
    }
    // Each entry is duplicated, so this parameter and the source later delete their own entries
    // independently.
    std::vector<Entry*> fresh;
    fresh.reserve(source.entries_.size());
    for (const Entry* entry : source.entries_) fresh.push_back(new Entry(*entry));
    free_entries();
    entries_ = std::move(fresh);
}

void LinkParameterC::set_style(uint32_t style)
{
    ParameterC::set_style(style);
    // Only the exact value 0x1000 sets the bit; a style that merely contains that bit clears it.
    if (style == kReferenceStyle)
        add_param_flags(ParamFlags::kReference);
    else
        clear_param_flags(ParamFlags::kReference);
}

EffectC* LinkParameterC::accept(EffectC* target) const
{
    if (!target) return nullptr;
    // A null filter accepts any class. With only a class filter set, a target of that class passes
    // whatever its super class is.
    if (!class_filter_.is_null() && target->get_class_id() != class_filter_) return nullptr;
    if (!super_class_filter_.is_null() && target->get_super_class_id() != super_class_filter_) return nullptr;
    return target;
}

int LinkParameterC::add_link(EffectC* target)
{
    // A refused target still adds an entry, with a null target and position 0, so the count always
    // grows by one.
    entries_.push_back(new Entry{accept(target), 0});
    return notify_changed(this);
}

int LinkParameterC::insert_link(int index, EffectC* target)
{
    auto* entry = new Entry{accept(target), 0};
    // A negative index, or one equal to the count, appends.
    if (index >= 0 && index < get_link_count())
        entries_.insert(entries_.begin() + index, entry);
    else
        entries_.push_back(entry);
    return notify_changed(this);
}

int LinkParameterC::remove_links_to(EffectC* target)
{
    // Every entry with that target is removed; passing null removes all null entries.
    std::erase_if(entries_, [&](Entry* entry) {
        if (entry->target != target) return false;
        if (!get_owner()) delete entry;
        return true;
    });
    return notify_changed(this);
}

int LinkParameterC::remove_link(int index)
{
    // An index out of range removes nothing, but the change notice is still sent.
    if (index >= 0 && index < get_link_count()) {
        if (!get_owner()) delete entries_[size_t(index)];
        entries_.erase(entries_.begin() + index);
    }
    return notify_changed(this);
}

int LinkParameterC::clear_links()
{
    free_entries();
    return notify_changed(this);
}

int LinkParameterC::set_link(int index, EffectC* target)
{
    // A target the filters refuse turns the existing entry's target to null instead of leaving it
    // unchanged.
    if (index >= 0 && index < get_link_count()) entries_[size_t(index)]->target = accept(target);
    return notify_changed(this);
}

EffectC* LinkParameterC::get_link(int index) const
{
    if (index < 0 || index >= get_link_count()) return nullptr;
    return entries_[size_t(index)]->target;
}

int32_t LinkParameterC::get_link_index(int index) const
{
    if (index < 0 || index >= get_link_count()) return 0;
    return entries_[size_t(index)]->index;
}

void LinkParameterC::update_references()
{
    // Null targets are skipped, so only effects that are actually linked learn of this parameter.
    for (const Entry* entry : entries_)
        if (entry->target) entry->target->add_reference(this);
}

int LinkParameterC::save(ChunkWriterC& writer)
{
    // The common chunk is written without a controller, since this type never creates one.
    save_common(writer, false);
    for (const Entry* entry : entries_) {
        // Null entries are not written, so a save and reload can give fewer entries than before.
        if (!entry->target) continue;
        writer.begin_chunk(kLinkChunk, kLinkChunkVersion);
        writer.write_value(position_in_layer(entry->target));
        writer.end_chunk();
    }
    return writer.get_error();
}

int LinkParameterC::load(ChunkReaderC& reader)
{
    return end_as_ok(for_each_chunk(reader, [&](uint32_t id, uint32_t version) -> int {
        if (id == kLinkChunk) {
            // Returning kOk skips this chunk and goes on with the next one.
            if (version != kLinkChunkVersion) return kOk;
            int32_t index = 0;
            // A failed read stops the loop with that result before any entry is added.
            if (int r = reader.read_value(index); r != kOk) return r;
            auto* entry = new Entry{nullptr, index};
            entries_.push_back(entry);
            // The record names the entry and the stored index; nothing resolves it, so the entry
            // keeps a null target. The value word (32 bits) cannot hold the layer pointer: it is 0.
            const ParameterGroupC* group = get_parent();
            const EffectC* effect = group ? group->get_effect() : nullptr;
            // Without a group, an effect or a layer, the entry is kept with only its stored
            // position.
            if (effect && effect->get_layer()) reader.add_deferred_reference(entry, 0, index);
            return kOk;
        }
        if (version > kMaxChunkVersion) return kOk;
        // Read without a controller, matching the false that save_common received.
        if (id == kCommonChunk) return read_common(reader, false);
        return kOk;
    }));
}

}  // namespace lumivera
