#pragma once

namespace lumivera {

class EffectC;
class FileHandleC;

// Lets every file and link parameter of the effect's parameter groups register itself with the
// file handles and effects it refers to. CompositionC::update_parameter_references calls it for
// every effect of every layer.
void update_effect_parameter_references(EffectC& effect);

// Makes every file parameter registered with `handle` (for its constant or its keys) forget it,
// then empties the handle's reference list: the handle is about to be released.
void drop_file_references(FileHandleC& handle);

}  // namespace lumivera
