// A browser's WebGL is GL ES 2.0: the only backend the web player has.
#include "render/es2_backend.h"

namespace lumivera {

std::unique_ptr<FixedFunction> GlesBackend::create(RendererKind kind, int width, int height)
{
    if (kind != RendererKind::kEs2) return nullptr;
    auto backend = std::make_unique<Es2Backend>(width, height);
    if (!backend->ready()) return nullptr;
    return backend;
}

}  // namespace lumivera
