/*
 * Base behaviour shared by every parameter: construction, controller creation, copy and restore,
 * key writing under undo, and the common chunk. create gives a parameter its own controller;
 * create_with_owner sets an owner and makes no controller, and restore then hands it the source's
 * controller. Because of that, only a parameter without an owner releases its controller. copy
 * duplicates settings, the value and the controller's keys, while restore shares them. Change
 * notices travel to the parent group and from there to the effect.
 */
#include "params/parameter.h"

#include "core/undo.h"
#include "docfile/chunk_reader.h"
#include "docfile/chunk_writer.h"
#include "params/controller.h"
#include "params/float_key.h"
#include "params/parameter_group.h"

namespace lumivera {

ParameterC::ParameterC(ParameterGroupC* parent, std::string_view name, int32_t id, uint32_t style)
    : id_(id), style_(style), name_(name), parent_(parent)
{
}

ParameterC::~ParameterC()
{
    // A restore copy shares the controller of the parameter it was made from.
    if (!get_owner() && controller_) controller_->release();
}

ObjectC* ParameterC::create()
{
    ParameterC* parameter = new_instance();
    // Types whose controller_type is -1 come out of this without a controller.
    parameter->create_controller();
    return parameter;
}

EditableObjectC* ParameterC::create_with_owner(EditableObjectC* owner)
{
    ParameterC* parameter = new_instance();
    parameter->set_owner(owner);
    return parameter;
}

void ParameterC::create_controller()
{
    if (const int type = controller_type(); type >= 0) controller_ = new ControllerC(this, type);
}

bool ParameterC::uses_keys() const
{
    // The animated flag alone is not enough: with no keys, the stored constant is used.
    return is_animated() && controller_ && controller_->get_key_count() != 0;
}

int ParameterC::notify_changed(EditableObjectC*, uint32_t)
{
    // A parameter without a parent answers 0 and notifies nobody.
    return parent_ ? parent_->notify_changed(this) : 0;
}

bool ParameterC::get_range(float&, float&) const
{
    return false;
}

void ParameterC::copy_settings(const ParameterC& source)
{
    id_ = source.id_;
    style_ = source.style_;
    param_flags_ = source.param_flags_;
    editor_value_ = source.editor_value_;
    name_ = source.name_;
}

void ParameterC::copy(EditableObjectC* other)
{
    auto* source = dynamic_cast<ParameterC*>(other);
    // Copying from itself, from a non-parameter, or from another type leaves everything unchanged.
    if (!source || source == this || source->get_type() != get_type()) return;
    copy_settings(*source);
    copy_value(*source, false);
    if (source->controller_) {
        // Needed for a parameter made by create_with_owner; it stays null for types without a
        // controller.
        if (!controller_) create_controller();
        if (controller_) {
            controller_->copy(source->controller_);
            // The copied keys now belong to this parameter, not to the source.
            controller_->set_owner_parameter(this);
        }
    }
}

void ParameterC::restore(EditableObjectC* other)
{
    auto* source = dynamic_cast<ParameterC*>(other);
    if (!source || source == this || source->get_type() != get_type()) return;
    copy_settings(*source);
    parent_ = source->parent_;
    // The notice goes to the parent just taken from the source, and only from a parameter without
    // an owner.
    if (!get_owner() && parent_) parent_->notify_changed(this);
    copy_value(*source, true);
    if (restores_controller()) controller_ = source->controller_;
}

void ParameterC::write_key(int32_t time, const float* values)
{
    if (!controller_) return;
    UndoC* undo = get_undo();
    // The controller's undo state is opened first and restored last, so the key edits nest inside
    // it.
    UndoC* controller_undo = undo ? controller_->begin_editing(undo) : nullptr;
    TimeKeyC* found = controller_->find_key(time);
    // Writing at a time that has no key yet adds one there, so later reads at that time return the
    // written values.
    if (!found) found = controller_->add_key(time);
    // A key that is not a float key gets no values, but the controller's undo state is still
    // restored.
    if (auto* key = dynamic_cast<FloatKeyC*>(found)) {
        UndoC* key_undo = undo ? key->begin_editing(undo) : nullptr;
        key->set_values(values);
        controller_->update_tangents();
        if (undo) key->set_undo(key_undo);
    }
    if (undo) controller_->set_undo(controller_undo);
}

int ParameterC::save_common(ChunkWriterC& writer, bool with_controller)
{
    writer.begin_chunk(kCommonChunk, kMaxChunkVersion);
    writer.write_value(param_flags_);
    writer.write_value(editor_value_);
    // The controller goes inside the common chunk, so read_common must be called with the same
    // flag.
    if (with_controller && controller_) controller_->save(writer);
    return writer.end_chunk();
}

int ParameterC::read_common(ChunkReaderC& reader, bool with_controller)
{
    if (int r = reader.read_value(param_flags_); r != kOk) return r;
    if (int r = reader.read_value(editor_value_); r != kOk) return r;
    if (with_controller && controller_) return controller_->load(reader);
    return kOk;
}

}  // namespace lumivera
