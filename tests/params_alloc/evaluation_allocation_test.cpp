// Evaluating parameters happens for every animated parameter of every effect in every frame, so
// it must not touch the heap.
#include "allocation_counter.h"
#include "params/color_parameter.h"
#include "params/controller.h"
#include "params/file_key.h"
#include "params/file_parameter.h"
#include "params/float_key.h"
#include "params/float_parameter.h"
#include "params/int_parameter.h"
#include "params/link_parameter.h"
#include "params/text_parameter.h"
#include "params/vector_parameter.h"
#include "timeline/file_handle.h"

#include <gtest/gtest.h>

namespace lumivera {
namespace {

using test::AllocationScope;

// Keys at 0, 100, ... of the given kind; values vary per key and channel.
void animate(ParameterC& parameter, int keys, int32_t flags)
{
    // Keys are placed at times 0, 100, 200 and so on. For key 4, for example, the values are {1,
    // 2.0, 0, 0.25}. Every key gets the same kind flags and ease-in.
    parameter.add_param_flags(ParamFlags::kAnimated);
    ControllerC* controller = parameter.get_controller();
    for (int i = 0; i < keys; ++i) {
        auto* key = static_cast<FloatKeyC*>(controller->add_key(i * 100));
        const float v[4] = {float(i % 3), float(i % 5) * 0.5f, float(i % 2), 0.25f};
        key->set_values(v);
        key->set_key_flags(flags);
        key->set_ease_in(0.25f);
    }
    // Runs once after every key is added and flagged, so tangents are computed from the finished
    // key set.
    controller->update_tangents();
}

// Runs 3 key kinds times 3 modes, for 9 combinations. Each combination builds fresh parameters, so
// no state carries over from one combination to the next.
TEST(EvaluationAllocation, GetValueOfEveryTypeAllocatesNothing)
{
    const int32_t kinds[] = {key_flags::kHold, key_flags::kLinear, key_flags::kSmooth};
    const int modes[] = {ControllerC::kHold, ControllerC::kRepeat, ControllerC::kLoop};
    for (int32_t kind : kinds) {
        for (int mode : modes) {
            // All parameters are built and animated before the scope opens, so their set-up
            // allocations are not counted.
            IntParameterC integer(nullptr, "Int", 0, 0, 0, true, 0, 3);
            FloatParameterC real(nullptr, "Float", 0, 1, 0, true, 0, 1, 0.01f);
            Vector2ParameterC v2(nullptr, "V2", {}, 2, 0, true, {0, 0}, {1, 2}, 0.1f);
            Vector3ParameterC v3(nullptr, "V3", {}, 3, 0, true, {}, {}, 0.1f);
            ColorParameterC colour(nullptr, "Colour", {}, 4, 0, true);
            ParameterC* all[] = {&integer, &real, &v2, &v3, &colour};
            for (ParameterC* p : all) {
                animate(*p, 16, kind);
                p->get_controller()->set_start_mode(mode);
                p->get_controller()->set_end_mode(mode);
            }

            FileHandleC handle;
            FileParameterC file(nullptr, "File", {}, {}, 5, 0, true);
            file.add_param_flags(ParamFlags::kAnimated);
            // Four file keys at times 0, 300, 600 and 900. Only the end mode is set on this
            // controller.
            for (int i = 0; i < 4; ++i) {
                auto* key = static_cast<FileKeyC*>(file.get_controller()->add_key(i * 300));
                key->set_file(&handle);
                key->set_time_scale(0.5f);
            }
            file.get_controller()->set_end_mode(mode);
            // The text is longer than the 8-byte buffer it is read into below.
            TextParameterC text(nullptr, "Text", "a text longer than sixteen characters", 6, 0);
            LinkParameterC link(nullptr, "Link", {}, {}, 7, 0);
            link.add_link(nullptr);

            // Opened only after all set-up, so the count covers evaluation alone.
            AllocationScope scope;
            long sum = 0;
            // Runs 858 steps from -2000 to 4000. This spans times before the first key at 0 and
            // after the last float key at 1500, so the start and end modes are exercised.
            for (int32_t t = -2000; t <= 4000; t += 7) {
                int32_t i = 0;
                float f = 0;
                Vector2C a;
                Vector3C b;
                ColorC c;
                FileHandleC* h = nullptr;
                int32_t local = 0;
                char buffer[8];
                integer.get_value(t, i);
                real.get_value(t, f);
                v2.get_value(t, a);
                v3.get_value(t, b);
                colour.get_value(t, c);
                file.get_file(t, h, local);
                // Every result feeds sum, and the check after the loop requires sum to be
                // non-zero, so the evaluations must produce values rather than leave every
                // default.
                sum += i + local + (h ? 1 : 0) + file.get_time_offset(t) + file.get_duration(t);
                sum += text.get_text(t, buffer, sizeof buffer)[0] + (link.get_link(0) ? 1 : 0);
                sum += long(f + a.x + b.y + c.r);
            }
            EXPECT_EQ(scope.count(), 0) << "key kind " << kind << ", mode " << mode;
            EXPECT_NE(sum, 0);
        }
    }
}

TEST(EvaluationAllocation, TheCounterSeesAllocations)
{
    AllocationScope scope;
    auto* p = new FloatParameterC();
    delete p;
    // Expecting exactly 1 relies on FloatParameterC's default constructor allocating nothing more,
    // and on deletes not being counted.
    EXPECT_EQ(scope.count(), 1);
}

}  // namespace
}  // namespace lumivera
