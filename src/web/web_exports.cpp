// What the page calls: one player per handle, so that a page can hold several.
#include "web/web_player.h"

#include <emscripten/emscripten.h>

#include <new>

using lumivera::WebPlayer;

extern "C" {

EMSCRIPTEN_KEEPALIVE WebPlayer* lumivera_create()
{
    return new (std::nothrow) WebPlayer();
}

EMSCRIPTEN_KEEPALIVE void lumivera_destroy(WebPlayer* player)
{
    delete player;
}

// 1 when the document plays; 0 when it could not (the line is on stderr).
EMSCRIPTEN_KEEPALIVE int lumivera_open(WebPlayer* player, const char* document, const char* music, double frozen_seconds)
{
    return player->open(document, music, frozen_seconds) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int lumivera_frame(WebPlayer* player)
{
    return player->frame() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void lumivera_key(WebPlayer* player, int code)
{
    player->key(uint32_t(code));
}

EMSCRIPTEN_KEEPALIVE void lumivera_resize(WebPlayer* player, int width, int height)
{
    player->resize(width, height);
}

EMSCRIPTEN_KEEPALIVE const char* lumivera_overlay_text(WebPlayer* player)
{
    return player->overlay_text().c_str();
}

EMSCRIPTEN_KEEPALIVE double lumivera_time(WebPlayer* player)
{
    return player->time_seconds();
}

}  // extern "C"
