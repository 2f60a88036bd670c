#include "web/web_player.h"

#include "plugins/builtin_classes.h"
#include "app/music_clock.h"
#include "app/overlay_text.h"
#include "core/device_driver.h"
#include "platform/platform_window.h"
#include "timeline/composition.h"
#include "timeline/device_lookup.h"
#include "timeline/document.h"

#include <iostream>

namespace lumivera {

namespace {

double ticks_per_second(const CompositionC& composition)
{
    return MusicClock::clock_rate(composition.get_beats_per_minute(), composition.get_beat_divisions());
}

}  // namespace

bool WebPlayer::open(const std::string& document, const std::string& music, double frozen_seconds)
{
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
    if (application.load(document) != 0) {
        application_.reset();
        return false;
    }
    const CompositionC& composition = application.get_document()->get_composition();
    const bool frozen = frozen_seconds >= 0.0;
    PlayerClock::Options controls;
    if (frozen) controls.start = MusicClock::seconds_to_ticks(ticks_per_second(composition), frozen_seconds);
    controls.paused = frozen;
    // A frozen page is silent; its pictures still pulse with the soundtrack's levels.
    clock_.emplace(frozen ? std::string() : music, controls, diagnostics);
    // The levels are in place before the first frame: a browser tab runs no second thread.
    application.set_spectrum_soundtrack(music, true);
    application.set_clock(&*clock_);
    application.set_key_listener(&*clock_);
    if (!application.begin_run()) {
        clock_.reset();
        application_.reset();
        return false;
    }
    running_ = true;
    frame_rate_ = FrameRate(PlayerOverlay::kRefreshSeconds);
    return true;
}

bool WebPlayer::frame()
{
    if (!running_) return false;
    frame_rate_.count(FrameRate::Clock::now());
    running_ = application_->run_frame();
    if (!running_) application_->end_run();
    return running_;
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
    if (PlatformWindow* canvas = window()) canvas->set_client_size(width, height);
}

const std::string& WebPlayer::overlay_text()
{
    if (running_)
        compose_overlay_text(application_->get_document()->get_composition(), clock_->now(), frame_rate_.per_second(),
                             clock_->is_paused(), overlay_);
    return overlay_;
}

double WebPlayer::time_seconds()
{
    if (!running_) return 0.0;
    return double(clock_->now()) / ticks_per_second(application_->get_document()->get_composition());
}

void WebPlayer::close()
{
    if (running_) application_->end_run();
    running_ = false;
    application_.reset();
    clock_.reset();
}

}  // namespace lumivera
