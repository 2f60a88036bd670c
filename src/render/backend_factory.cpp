// The backends of the renderers the platform's GL offers: GL ES 1.1 and 2.0 on a desktop, only
// 2.0 in a browser (whose build then holds no GL ES 1.1 backend).
#include "render/es1_backend.h"
#include "render/es2_backend.h"

namespace lumivera {

std::unique_ptr<FixedFunction> GlesBackend::create(RendererKind kind, int width, int height)
{
    if constexpr (platform_offers(RendererKind::kEs1)) {
        if (kind == RendererKind::kEs1) return std::make_unique<Es1Backend>(width, height);
    }
    if (kind == RendererKind::kEs2 && platform_offers(kind)) {
        auto backend = std::make_unique<Es2Backend>(width, height);
        if (backend->ready()) return backend;
    }
    return nullptr;
}

}  // namespace lumivera
