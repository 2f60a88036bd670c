/*
 * Drives one document in a browser canvas: open loads it and builds a clock over the music,
 * set_up_canvas and begin finish the GL set-up in two steps, then frame runs one frame at a time
 * until the end or a quit. Two flags track progress: canvas_set_up_ between the steps, running_
 * after begin. The clock is both the application's clock and its key listener, so close resets the
 * application before the clock. The query methods convert ticks to seconds with the composition's
 * tempo rate.
 */
#include "web/web_player.h"

#include "plugins/builtin_classes.h"
#include "app/music_clock.h"
#include "app/overlay_text.h"
#include "core/device_driver.h"
#include "platform/platform_window.h"
#include "timeline/composition.h"
#include "timeline/device_lookup.h"
#include "timeline/document.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace lumivera {

namespace {

double ticks_per_second(const CompositionC& composition)
{
    return MusicClock::clock_rate(composition.get_beats_per_minute(), composition.get_beat_divisions());
}

}  // namespace

bool WebPlayer::open(const std::string& document, const std::string& music, const Start& start)
{
    // A second open tears the previous run down first.
    close();
    // The words of `lumivera play`, so that a page and a terminal say the same.
    const Diagnostics diagnostics(std::cerr, "play");
    ApplicationC& application = application_.emplace();
    application.set_diagnostics(diagnostics);
    register_builtin_classes(application.get_class_registry());
    application.init(nullptr);
    DisplayOptions display;
    display.kind = DisplayOptions::kWindowed;
    display.renderer = RendererChoice::kEs2;
    application.set_display(display);
    // A failed load leaves no application; the clock was already cleared by close.
    if (application.load(document) != 0) {
        application_.reset();
        return false;
    }
    const CompositionC& composition = application.get_document()->get_composition();
    PlayerClock::Options controls;
    // Negative start times start at zero.
    controls.start = MusicClock::seconds_to_ticks(ticks_per_second(composition), std::max(0.0, start.seconds));
    controls.paused = start.paused;
    controls.loop = start.loop;
    loop_ = start.loop;
    clock_.emplace(music, controls, diagnostics);
    // The levels are in place before the first frame: a browser tab runs no second thread, and
    // the page makes them a slice per task (prepare) so that it never stops for long.
    application.set_spectrum_soundtrack(music, true);
    application.set_spectrum_in_steps(true);
    application.set_clock(&*clock_);
    application.set_key_listener(&*clock_);
    return true;
}

bool WebPlayer::set_up_canvas()
{
    if (running_ || canvas_set_up_) return true;
    if (!application_) return false;
    // A failed set-up drops the clock and the application; open must be called again.
    if (!application_->set_up_run()) {
        clock_.reset();
        application_.reset();
        return false;
    }
    canvas_set_up_ = true;
    return true;
}

bool WebPlayer::begin()
{
    if (running_) return true;
    if (!set_up_canvas()) return false;
    // From here running_ stands for the set-up canvas in activate and close.
    canvas_set_up_ = false;
    if (!application_->finish_set_up()) {
        clock_.reset();
        application_.reset();
        return false;
    }
    running_ = true;
    ended_ = false;
    frame_rate_ = FrameRate(PlayerOverlay::kRefreshSeconds);
    return true;
}

bool WebPlayer::prepare(uint32_t frames)
{
    // Reports done when there is no run, so the page stops preparing.
    return !running_ || application_->analyse_spectrum(frames);
}

bool WebPlayer::frame()
{
    if (!running_ || ended_) return false;
    activate();
    frame_rate_.count(FrameRate::Clock::now());
    const int32_t length = application_->get_document()->get_composition().get_length();
    // Checked before drawing: a playing demo that has reached its length draws no further frame
    // unless it loops.
    const bool at_end = !loop_ && !clock_->is_paused() && clock_->now() >= length;
    if (!at_end && application_->run_frame()) return true;
    // The frame failed; when the clock is past the end this is the end of the demo, not a quit.
    if (at_end || (!loop_ && clock_->now() >= length)) {
        // The end holds the last moment, paused, with the run kept: play starts again.
        if (!clock_->is_paused()) clock_->toggle_pause();
        // With a length of 20480 ticks the clock rests on 20479.
        clock_->seek(length - 1);
        ended_ = true;
        return false;
    }
    // The run itself ended (the window was told to quit).
    running_ = false;
    application_->end_run();
    return false;
}

void WebPlayer::set_paused(bool paused)
{
    if (!running_ || paused == clock_->is_paused()) return;
    // Playing after the end starts again from the beginning.
    if (!paused && ended_) {
        clock_->seek(0);
        ended_ = false;
    }
    clock_->toggle_pause();
}

bool WebPlayer::is_paused() const
{
    // No run reads as paused.
    return !running_ || clock_->is_paused();
}

void WebPlayer::set_loop(bool loop)
{
    loop_ = loop;
    if (clock_) clock_->set_loop(loop);
}

void WebPlayer::seek(double seconds)
{
    if (!running_) return;
    const double length = duration_seconds();
    // NaN and infinities become 0; with a 10 s demo, 12 s clamps to 10 and leaves an ended demo
    // ended.
    seconds = std::clamp(std::isfinite(seconds) ? seconds : 0.0, 0.0, length);
    if (ended_ && seconds < length) ended_ = false;
    clock_->seek(MusicClock::seconds_to_ticks(rate(), seconds));
}

double WebPlayer::rate() const
{
    return ticks_per_second(application_->get_document()->get_composition());
}

double WebPlayer::duration_seconds() const
{
    if (!running_) return 0.0;
    // Length in ticks over the rate: 20480 ticks at 2048 a second are 10 s.
    return double(application_->get_document()->get_composition().get_length()) / rate();
}

int WebPlayer::marker_count() const
{
    return running_ ? application_->get_document()->get_composition().get_marker_count() : 0;
}

double WebPlayer::marker_seconds(int index) const
{
    if (index < 0 || index >= marker_count()) return -1.0;
    const CompositionMarker* marker = application_->get_document()->get_composition().get_marker(index);
    // The marker key is a time in ticks.
    return marker ? double(marker->key) / rate() : -1.0;
}

PlatformWindow* WebPlayer::window() const
{
    if (!running_) return nullptr;
    DeviceDriverC* device = graphics_device(&application_->get_document()->get_device_context());
    return device ? device->get_window() : nullptr;
}

void WebPlayer::key(uint32_t code)
{
    // Taken, like a desktop window's keys, with the next frame's messages.
    if (PlatformWindow* canvas = window()) canvas->post_message(message::kKeyDown, code);
}

void WebPlayer::resize(int width, int height)
{
    // The canvas's context is made current first.
    activate();
    if (PlatformWindow* canvas = window()) canvas->set_client_size(width, height);
}

const std::string& WebPlayer::overlay_text()
{
    // Recomposed on each call while running; otherwise the last text stays.
    if (running_)
        compose_overlay_text(application_->get_document()->get_composition(), clock_->now(), frame_rate_.per_second(),
                             clock_->is_paused(), overlay_);
    return overlay_;
}

double WebPlayer::time_seconds()
{
    if (!running_) return 0.0;
    return double(clock_->now()) / rate();
}

void WebPlayer::activate()
{
    if (!running_ && !canvas_set_up_) return;
    if (DeviceDriverC* device = graphics_device(&application_->get_document()->get_device_context()))
        device->activate();
}

void WebPlayer::close()
{
    if (running_ || canvas_set_up_) {
        // Its textures and programs go from its own context.
        activate();
        application_->end_run();
    }
    running_ = false;
    canvas_set_up_ = false;
    ended_ = false;
    // The application goes first, since it holds a pointer to the clock.
    application_.reset();
    clock_.reset();
}

}  // namespace lumivera
