/*
 * Walks a composition's layer list and each active layer's effect list back to front, passing each
 * effect a time made local by subtracting first the layer's segment offset, then the effect's own.
 */
#include "timeline/layer_traversal.h"

#include "timeline/composition.h"
#include "timeline/effect.h"
#include "timeline/layer.h"
#include "timeline/ticks.h"
#include "timeline/time_segment_list.h"

namespace lumivera {

void render_layers(const CompositionC& composition, int32_t time)
{
    for (int l = composition.get_layer_count() - 1; l >= 0; --l) {
        const LayerC* layer = composition.get_layer(l);
        if (!layer) continue;
        const TimeSegmentListC* layer_segments = layer->get_time_segments();
        if (!layer_segments || !layer_segments->is_active(time)) continue;
        // For example, time 500 with layer offset 100 gives 400; an effect with offset 50 is
        // tested at 400 and renders at 350.
        const int32_t layer_time = ticks_sub(time, layer_segments->get_offset());
        for (int e = layer->get_effect_count() - 1; e >= 0; --e) {
            EffectC* effect = layer->get_effect(e);
            if (!effect) continue;
            const TimeSegmentListC* effect_segments = effect->get_time_segments();
            if (!effect_segments || !effect_segments->is_active(layer_time)) continue;
            effect->render(ticks_sub(layer_time, effect_segments->get_offset()));
        }
    }
}

}  // namespace lumivera
