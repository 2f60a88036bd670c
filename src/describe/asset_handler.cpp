/*
 * Finds a class's asset handler by scanning the table in order and returning the first with a
 * matching class id; a null importable gives null.
 */
#include "describe/asset_handler.h"

#include "timeline/importable.h"

namespace lumivera {

const AssetHandler* find_asset_handler(AssetHandlers handlers, ClassId id)
{
    for (const AssetHandler* handler : handlers)
        if (handler->get_class_id() == id) return handler;
    return nullptr;
}

const AssetHandler* find_asset_handler(AssetHandlers handlers, const ImportableC* importable)
{
    return importable ? find_asset_handler(handlers, importable->get_class_id()) : nullptr;
}

}  // namespace lumivera
