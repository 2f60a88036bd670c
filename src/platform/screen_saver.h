#pragma once

namespace lumivera {

// Keeps the screen saver off while a demo plays (sdl_subsystem.cpp; in a browser, web/).
void keep_screen_on();

}  // namespace lumivera
