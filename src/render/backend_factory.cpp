// The backends a desktop driver can give: GL ES 1.1 and 2.0. The web player has its own choice
// (web/webgl_backend_factory.cpp), as a browser offers only the second.
#include "render/es1_backend.h"
#include "render/es2_backend.h"

namespace lumivera {

std::unique_ptr<FixedFunction> GlesBackend::create(RendererKind kind, int width, int height)
{
    if (kind == RendererKind::kEs1) return std::make_unique<Es1Backend>(width, height);
    if (kind == RendererKind::kEs2) {
        auto backend = std::make_unique<Es2Backend>(width, height);
        if (backend->ready()) return backend;
    }
    return nullptr;
}

}  // namespace lumivera
