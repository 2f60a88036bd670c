// Cost of one get_value of an animated parameter, by key count and key kind.
// BM_FloatGetValue arguments: key count, key kind (0 hold, 1 linear, 2 TCB).
// BM_Vector2TcbGetValue arguments: key count; long tracks should cost about what short ones do.
#include "params/controller.h"
#include "params/float_key.h"
#include "timeline/time_key.h"
#include "params/float_parameter.h"
#include "params/vector_parameter.h"

#include <benchmark/benchmark.h>

namespace {

using namespace lumivera;

constexpr int32_t kKeySpacing = 100;

void BM_FloatGetValue(benchmark::State& state)
{
    const int keys = static_cast<int>(state.range(0));
    const int32_t kinds[] = {key_flags::kHold, key_flags::kLinear, key_flags::kSmooth};
    const int32_t kind = kinds[state.range(1)];

    FloatParameterC parameter(nullptr, "Value", 0.0f, 0, 0, true, 0.0f, 0.0f, 0.01f);
    parameter.add_param_flags(ParamFlags::kAnimated);
    ControllerC* controller = parameter.get_controller();
    for (int i = 0; i < keys; ++i) {
        auto* key = static_cast<FloatKeyC*>(controller->add_key(i * kKeySpacing));
        const float value = float((i * 7) % 11);
        key->set_values(&value);
        key->set_key_flags(kind);
    }
    controller->update_tangents();

    // Walk the whole span with a step that is not a multiple of the spacing, as frames do.
    const int32_t span = (keys - 1) * kKeySpacing;
    int32_t time = 0;
    float out = 0.0f;
    for (auto _ : state) {
        parameter.get_value(time, out);
        benchmark::DoNotOptimize(out);
        time += 37;
        if (time > span) time -= span;
    }
    state.SetLabel(kind == key_flags::kHold ? "hold" : kind == key_flags::kLinear ? "linear" : "tcb");
}

BENCHMARK(BM_FloatGetValue)->ArgsProduct({{2, 16, 256}, {0, 1, 2}});

void BM_Vector2TcbGetValue(benchmark::State& state)
{
    const int keys = static_cast<int>(state.range(0));
    Vector2ParameterC parameter(nullptr, "Position", {}, 0, 0, true, {}, {}, 0.1f);
    parameter.add_param_flags(ParamFlags::kAnimated);
    ControllerC* controller = parameter.get_controller();
    for (int i = 0; i < keys; ++i) {
        auto* key = static_cast<FloatKeyC*>(controller->add_key(i * kKeySpacing));
        const float values[2] = {float((i * 7) % 11), float((i * 5) % 13) * 0.5f};
        key->set_values(values);
        key->set_key_flags(key_flags::kSmooth);
        key->set_tension(0.25f);
        key->set_continuity(-0.5f);
        key->set_bias(0.125f);
    }
    controller->update_tangents();

    const int32_t span = (keys - 1) * kKeySpacing;
    int32_t time = 0;
    Vector2C out;
    for (auto _ : state) {
        parameter.get_value(time, out);
        benchmark::DoNotOptimize(out);
        time += 37;
        if (time > span) time -= span;
    }
}

BENCHMARK(BM_Vector2TcbGetValue)->Arg(16)->Arg(256);

}  // namespace
