#pragma once

// The classes the fuzz programs read documents with: every built-in class, as the player and
// inspect have them, plus the test classes that reach the loaders no built-in class uses yet
// (an importable that refers to another file entry, an effect with one parameter of every type).

#include "plugins/builtin_classes.h"
#include "core/class_registry.h"
#include "support/parameter_test_classes.h"
#include "support/test_classes.h"

namespace lumivera::fuzz {

inline void register_fuzz_classes(ClassRegistryC& registry)
{
    register_all_classes(registry);
    registry.register_class(&test::kTestEffectDescriptor);
    registry.register_class(&test::kTestImportableDescriptor);
    registry.register_class(&test::kTestComponentDescriptor);
    registry.register_class(&test::kParameterEffectDescriptor);
}

}  // namespace lumivera::fuzz
