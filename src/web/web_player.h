#pragma once

#include "app/application.h"
#include "app/frame_rate.h"
#include "app/player_overlay.h"
#include "app/player_clock.h"

#include <cstdint>
#include <optional>
#include <string>

namespace lumivera {

class PlatformWindow;

// One document playing in a page's canvas. The page calls it once per animation frame instead of
// the desktop's loop; the keys are the desktop player's, handed in by the page.
class WebPlayer {
public:
    WebPlayer() = default;
    WebPlayer(const WebPlayer&) = delete;
    WebPlayer& operator=(const WebPlayer&) = delete;
    ~WebPlayer() { close(); }

    // Loads `document` (a file in the module's file system) and sets up the canvas. `music` empty:
    // no soundtrack, the counter keeps time. `frozen_seconds` >= 0 shows that time, paused, for
    // pages that compare frames. False with the one line said on stderr, as the desktop says it.
    bool open(const std::string& document, const std::string& music, double frozen_seconds);
    // Draws the frame the clock asks for; false once the demo is over.
    bool frame();
    void key(uint32_t code);
    // The canvas was resized to this many pixels.
    void resize(int width, int height);
    // What the desktop's overlay shows, for the page's.
    const std::string& overlay_text();
    // The demo time of the next frame, in seconds.
    double time_seconds();
    void close();

private:
    // The canvas's window while a document plays.
    PlatformWindow* window() const;

    std::optional<ApplicationC> application_;
    std::optional<PlayerClock> clock_;
    bool running_ = false;
    std::string overlay_;
    // Counted as the desktop's overlay counts it.
    FrameRate frame_rate_{PlayerOverlay::kRefreshSeconds};
};

}  // namespace lumivera
