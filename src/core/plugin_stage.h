#pragma once

namespace lumivera {

// When a plug-in's classes join the registry, which decides their order in it: the entry point
// registers the first kind before the application starts, the application the second when it
// starts (plugins/builtin_classes.h).
enum class PluginStage { kEntryPoint, kApplication };

}  // namespace lumivera
