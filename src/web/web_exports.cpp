// What the page calls: one player per handle, so that a page can hold several.
#include "web/web_player.h"

#include <emscripten/emscripten.h>

#include <algorithm>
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

// 1 when the document is loaded; 0 when it could not be (the line is on stderr). `paused`: held
// at `start_seconds` until play. lumivera_set_up_canvas and lumivera_begin then set up the run.
EMSCRIPTEN_KEEPALIVE int lumivera_open(WebPlayer* player, const char* document, const char* music, double start_seconds,
                                       int paused, int loop)
{
    if (!player || !document || !music) return 0;
    return player->open(document, music, WebPlayer::Start{start_seconds, paused != 0, loop != 0}) ? 1 : 0;
}

// 1 when the canvas's GL is set up for the document open; 0 when it could not be (the line is on
// stderr). lumivera_begin then sets up the document's pictures.
EMSCRIPTEN_KEEPALIVE int lumivera_set_up_canvas(WebPlayer* player)
{
    return player && player->set_up_canvas() ? 1 : 0;
}

// 1 when the document's pictures are set up and it is ready to play (the canvas set up first if
// it is not yet); 0 when it could not be (the line is on stderr).
EMSCRIPTEN_KEEPALIVE int lumivera_begin(WebPlayer* player)
{
    return player && player->begin() ? 1 : 0;
}

// Makes at most `frames` more frames (1/60 s each) of the soundtrack's levels; 1 once they are
// all in place, as they must be before the first frame (which otherwise finishes them itself).
EMSCRIPTEN_KEEPALIVE int lumivera_prepare(WebPlayer* player, int frames)
{
    return !player || player->prepare(uint32_t(std::max(frames, 1))) ? 1 : 0;
}

// 1 when a frame was drawn; 0 once the demo is over (or was never open).
EMSCRIPTEN_KEEPALIVE int lumivera_frame(WebPlayer* player)
{
    return player && player->frame() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void lumivera_key(WebPlayer* player, int code)
{
    if (player) player->key(uint32_t(code));
}

EMSCRIPTEN_KEEPALIVE void lumivera_set_paused(WebPlayer* player, int paused)
{
    if (player) player->set_paused(paused != 0);
}

EMSCRIPTEN_KEEPALIVE int lumivera_paused(WebPlayer* player)
{
    return !player || player->is_paused() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int lumivera_ended(WebPlayer* player)
{
    return player && player->has_ended() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void lumivera_set_loop(WebPlayer* player, int loop)
{
    if (player) player->set_loop(loop != 0);
}

EMSCRIPTEN_KEEPALIVE void lumivera_seek(WebPlayer* player, double seconds)
{
    if (player) player->seek(seconds);
}

EMSCRIPTEN_KEEPALIVE void lumivera_resize(WebPlayer* player, int width, int height)
{
    if (player) player->resize(width, height);
}

EMSCRIPTEN_KEEPALIVE const char* lumivera_overlay_text(WebPlayer* player)
{
    return player ? player->overlay_text().c_str() : "";
}

EMSCRIPTEN_KEEPALIVE double lumivera_time(WebPlayer* player)
{
    return player ? player->time_seconds() : 0.0;
}

EMSCRIPTEN_KEEPALIVE double lumivera_duration(WebPlayer* player)
{
    return player ? player->duration_seconds() : 0.0;
}

EMSCRIPTEN_KEEPALIVE int lumivera_marker_count(WebPlayer* player)
{
    return player ? player->marker_count() : 0;
}

EMSCRIPTEN_KEEPALIVE double lumivera_marker_time(WebPlayer* player, int index)
{
    return player ? player->marker_seconds(index) : -1.0;
}

}  // extern "C"
