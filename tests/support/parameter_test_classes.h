/*
 * Builds an effect whose two parameter groups, Transform (id 0) and Attributes (id 1), hold the
 * four transform parameters and one parameter of each other kind, so that tests can save, load and
 * look up every parameter type through one object. Both groups exist as members before the
 * constructor body fills them. save writes the inherited effect chunk and then one chunk per
 * group. load sends those chunks back to the effect base and to the matching group, and
 * parameter<T>() fetches one parameter by group index and id as its concrete type.
 */
#pragma once

// An effect with the two standard parameter groups holding one parameter of every type, for
// tests of documents, inspect and build. Header-only, like test_classes.h.

#include "support/test_classes.h"
#include "core/class_ids.h"

#include "params/color_parameter.h"
#include "params/file_parameter.h"
#include "params/float_parameter.h"
#include "params/int_parameter.h"
#include "params/link_parameter.h"
#include "params/parameter_group.h"
#include "params/text_parameter.h"
#include "params/vector_parameter.h"

#include <memory>

namespace lumivera::test {

inline constexpr ClassId kParameterEffectClassId{0x7e570010, 1};

class ParameterEffectC : public TestEffectC {
public:
    ParameterEffectC()
    {
        // Transform gets position, pivot, rotation and scale. Attributes gets an int with labels,
        // a float, a three-vector, a colour, a text, a file and a link parameter.
        auto* t = transform_.get();
        t->add_parameter(new Vector2ParameterC(t, "Position", {0, 0}, 0, 0x81, true, {}, {}, 0.1f));
        t->add_parameter(new Vector2ParameterC(t, "Pivot", {0, 0}, 1, 0x301, true, {}, {}, 0.1f));
        t->add_parameter(new FloatParameterC(t, "Rotation", 0.0f, 2, 0x41, true, 0.0f, 0.0f, 1.0f));
        t->add_parameter(new Vector2ParameterC(t, "Scale", {1, 1}, 3, 0x21, true, {}, {}, 0.01f));
        auto* a = attributes_.get();
        // The labels below give names to Mode's values 0, 1 and 2.
        auto* mode = new IntParameterC(a, "Mode", 0, 0, 0, true, 0, 2);
        mode->add_label(0, "Clamp");
        mode->add_label(1, "Repeat");
        mode->add_label(2, "Mirror");
        a->add_parameter(mode);
        a->add_parameter(new FloatParameterC(a, "Opacity", 1.0f, 1, 0, true, 0.0f, 1.0f, 0.01f));
        a->add_parameter(new Vector3ParameterC(a, "Offset", {0, 0, 0}, 2, 0, true, {}, {}, 0.1f));
        ColorC white(1, 1, 1);
        a->add_parameter(new ColorParameterC(a, "Colour", white, 3, 0, true));
        a->add_parameter(new TextParameterC(a, "Caption", "hello", 4, 0));
        a->add_parameter(new FileParameterC(a, "Model", super_class::kGeometryImportable, {}, 5, 0, true));
        a->add_parameter(new LinkParameterC(a, "Mask", super_class::kEffect, {}, 6, 0x1000));
    }

    ObjectC* create() override { return new ParameterEffectC(); }
    ClassId get_class_id() const override { return kParameterEffectClassId; }
    const char* get_class_name() const override { return "Parameter Effect"; }
    void update_parameter_references() override { update_parameter_references_of(*this); }
    int get_parameter_group_count() const override { return 2; }
    ParameterGroupC* get_parameter_group(int index) const override
    {
        // Any index other than 0 or 1 answers nullptr, which matches the group count of 2 above.
        return index == 0 ? transform_.get() : index == 1 ? attributes_.get() : nullptr;
    }
    // 0x1000 the common effect data, 0x2000 + group id each group.
    int save(ChunkWriterC& writer) override
    {
        TestEffectC::save(writer);
        for (ParameterGroupC* group : {transform_.get(), attributes_.get()}) {
            // Chunk ids come from the group ids, so Transform (0) is saved as 0x2000 and
            // Attributes (1) as 0x2001, the two ids that load looks for.
            writer.begin_chunk(0x2000 + uint32_t(group->get_id()), 1);
            group->save(writer);
            writer.end_chunk();
        }
        return writer.get_error();
    }
    int load(ChunkReaderC& reader) override
    {
        return end_as_ok(for_each_chunk(reader, [&](uint32_t id, uint32_t version) {
            // Chunk 0x1000 holds what EffectC::save wrote inside TestEffectC::save, so
            // EffectC::load reads it directly. Any other id or version answers kOk without
            // reading.
            if (id == 0x1000 && version == 1) return EffectC::load(reader);
            if (id == 0x2000 && version == 1) return transform_->load(reader);
            if (id == 0x2001 && version == 1) return attributes_->load(reader);
            return int(kOk);
        }));
    }

    template <typename T>
    T& parameter(int group, int id) const
    {
        // A dynamic_cast to a reference throws std::bad_cast when the parameter found is not a T.
        return dynamic_cast<T&>(*get_parameter_group(group)->find_parameter(id));
    }

private:
    // Default member initialisers run before the constructor body, so both groups exist when it
    // adds parameters. this is passed as each group's owner.
    std::unique_ptr<ParameterGroupC, ReleaseObject> transform_{new ParameterGroupC(this, "Transform", 0)};
    std::unique_ptr<ParameterGroupC, ReleaseObject> attributes_{new ParameterGroupC(this, "Attributes", 1)};
};

inline const SimpleClassDescriptor<ParameterEffectC> kParameterEffectDescriptor({
    .kind = ClassDescriptorC::kEffect,
    .class_id = kParameterEffectClassId,
    .super_class_id = super_class::kEffect,
    .name = "Parameter Effect",
    .description = "effect with one parameter of every type",
});

}  // namespace lumivera::test
