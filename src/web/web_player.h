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

// One document playing in a page's canvas; one module plays every player of a page, each with its
// own canvas and GL context. The page calls it once per animation frame instead of
// the desktop's loop; the keys are the desktop player's, handed in by the page, and the page's
// media controls (play, pause, seek) go straight to the clock.
class WebPlayer {
public:
    struct Start {
        double seconds = 0.0;  // where the demo is shown first
        bool paused = false;   // held there until play: a still, or a first frame before a click
        bool loop = false;
    };

    WebPlayer() = default;
    WebPlayer(const WebPlayer&) = delete;
    WebPlayer& operator=(const WebPlayer&) = delete;
    ~WebPlayer() { close(); }

    // Loads `document` (a file in the module's file system). `music` empty: no soundtrack, the
    // counter keeps time. False with the one line said on stderr, as the desktop says it.
    bool open(const std::string& document, const std::string& music, const Start& start);
    // Sets up the canvas's GL for the run, then (begin) the document's pictures: steps of their
    // own, so that the page's tasks stay short. begin sets the canvas up first if it is not yet.
    // False (said on stderr) when the canvas cannot draw the document.
    bool set_up_canvas();
    bool begin();
    // Makes at most `frames` more frames of the soundtrack's levels, which open leaves to the
    // page's later tasks; true once they are in place. A frame drawn before finishes them.
    bool prepare(uint32_t frames);
    // Draws the frame the clock asks for; false once the demo is over (it then holds, paused, at
    // its last moment: play starts it again from the beginning).
    bool frame();
    void key(uint32_t code);
    void set_paused(bool paused);
    bool is_paused() const;
    bool has_ended() const { return ended_; }
    void set_loop(bool loop);
    // Moves the demo (and its sound) to `seconds`, kept within the composition.
    void seek(double seconds);
    // The canvas was resized to this many pixels.
    void resize(int width, int height);
    // What the desktop's overlay shows, for the page's.
    const std::string& overlay_text();
    // The demo time of the next frame, in seconds.
    double time_seconds();
    // The composition's length, in seconds; 0 before a document is open.
    double duration_seconds() const;
    int marker_count() const;
    // The time of marker `index`, in seconds; -1 outside the markers.
    double marker_seconds(int index) const;
    void close();

private:
    // The canvas's window while a document plays.
    PlatformWindow* window() const;
    // The players of a page share one module and one GL: this player's context is made the
    // current one before anything of it draws, resizes or lets go.
    void activate();
    double rate() const;

    std::optional<ApplicationC> application_;
    std::optional<PlayerClock> clock_;
    bool running_ = false;
    bool canvas_set_up_ = false;
    bool ended_ = false;
    bool loop_ = false;
    std::string overlay_;
    // Counted as the desktop's overlay counts it.
    FrameRate frame_rate_{PlayerOverlay::kRefreshSeconds};
};

}  // namespace lumivera
