#pragma once

namespace lumivera {

class EffectC;

// Lets every file and link parameter of the effect's parameter groups register itself with the
// file handles and effects it refers to. CompositionC::update_parameter_references calls it for
// every effect of every layer.
void update_effect_parameter_references(EffectC& effect);

}  // namespace lumivera
