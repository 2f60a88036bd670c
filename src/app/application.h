#pragma once

#include "platform/renderer_kind.h"

#include "platform/diagnostics.h"
#include "app/soundtrack_spectrum.h"
#include "core/class_registry.h"
#include "core/device_driver.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace lumivera {

class CompositionC;
class DemoInterfaceC;
class Document;
class DemoClock;
class FrameOverlay;
class FrameSink;
class KeyListener;
class LoadMessages;
class TimeContextC;

// Re-initialises every effect and importable when the device lost or regained its resources.
class DeviceChangeHandler final : public DeviceChangeHandlerC {
public:
    void set_targets(CompositionC* composition, DemoInterfaceC* demo);
    void reinitialise(int reason) override;

private:
    CompositionC* composition_ = nullptr;
    DemoInterfaceC* demo_ = nullptr;
};

// How the device is opened. The bare player opens it full screen at 400 x 240.
struct DisplayOptions {
    enum Kind { kFullscreen, kWindowed, kHeadless };
    Kind kind = kFullscreen;
    // 0 x 0: the composition's picture size.
    int width = 0;
    int height = 0;
    RendererChoice renderer = RendererChoice::kAuto;
};

// Owns everything of one run: the class registry, the document (files, composition, devices),
// the time context and the demo interface handed to plug-ins; loads, sets up the device, runs
// the frame loop and releases it all.
class ApplicationC {
public:
    ApplicationC();
    ~ApplicationC();
    ApplicationC(const ApplicationC&) = delete;
    ApplicationC& operator=(const ApplicationC&) = delete;

    ClassRegistryC& get_class_registry() { return registry_; }
    // Where the run's messages go (the bare player's voice on stderr unless set); before init.
    void set_diagnostics(Diagnostics diagnostics) { diagnostics_ = std::move(diagnostics); }
    const Diagnostics& get_diagnostics() const { return diagnostics_; }

    // Creates the composition, file list, device context, time context and demo interface, and
    // registers the classes the application itself provides. Always succeeds.
    bool init(void* instance);
    // Reads the document; 0 on success, otherwise a reader result code or 3 (no graphics device).
    // A command hears what went wrong in one line naming the document.
    int load(const std::string& path);
    // Sets up the device, initialises the plug-ins, plays until the end or a tap, releases.
    // 0 after the demo ended, -1 when the device could not be set up.
    int run();
    // The same run a frame at a time, for a host that calls back once per frame (a browser's
    // animation frames) instead of looping itself. begin_run sets up as run does (false: the
    // device could not be set up); each run_frame takes the window's waiting messages and draws
    // the frame the clock asks for, false once the run is over; end_run releases what run
    // releases.
    bool begin_run();
    // begin_run in two steps, for a host whose thread must not stop for long (a browser's page):
    // set_up_run sets up the device, finish_set_up initialises the plug-ins (their pictures)
    // and starts the clock, with the device's context current. False as begin_run says it.
    bool set_up_run();
    bool finish_set_up();
    bool run_frame();
    void end_run();

    void set_fullscreen_size(int width, int height);
    void set_display(DisplayOptions display) { display_ = display; }
    // Empty: no soundtrack, the counter clock drives the demo.
    void set_music_path(std::filesystem::path path) { music_path_ = std::move(path); }
    // The soundtrack whose levels feed the document's audio spectrum (the music path when none
    // is set). With `wait` the analysis finishes before the first frame, so frames do not depend
    // on how fast it ran; otherwise it runs beside the first frames, which see no bands. An empty
    // path set here means the caller found none and said so: the spectrum stays empty quietly.
    void set_spectrum_soundtrack(std::filesystem::path path, bool wait)
    {
        spectrum_soundtrack_ = std::move(path);
        wait_for_spectrum_ = wait;
    }
    // The analysis frames wait for, made in steps the host drives (a browser's page, whose one
    // thread must not stop for all of it): begin_run only starts it, the first analyse_spectrum
    // decodes the soundtrack and each later one makes at most `frames` more frames of levels,
    // true once they are in place. The first frame finishes what is left, so frames are the
    // same either way.
    void set_spectrum_in_steps(bool steps) { spectrum_in_steps_ = steps; }
    bool analyse_spectrum(uint32_t frames) { return !spectrum_feed_ || spectrum_feed_->advance(frames); }
    // Where the demo time comes from instead of the soundtrack (the music path is then unused),
    // and where finished frames go besides the screen. Both stay the caller's and must live
    // until run returns; null restores the player's own.
    void set_clock(DemoClock* clock) { clock_ = clock; }
    void set_frame_sink(FrameSink* sink) { sink_ = sink; }
    // Told of the keys pressed in the device's window (the caller's; lives until run returns).
    void set_key_listener(KeyListener* listener) { key_listener_ = listener; }
    // Drawn over every frame shown in a window, never into what the sink takes (the caller's;
    // lives until run returns).
    void set_overlay(FrameOverlay* overlay) { overlay_ = overlay; }
    // Told how far loading has come (0.0 to 1.0).
    void set_progress_callback(std::function<void(float)> callback);
    // Asked between the chunks of a load, between blocks of a soundtrack analysis that frames
    // wait for, and before each frame: answering true ends the load or the run there, so that a
    // command told to stop does not finish a long load first.
    void set_stop_check(std::function<bool()> stop);

    // What the last failed load had to say, for the person at the screen.
    const std::string& get_failure_report() const { return failure_report_; }
    Document* get_document() const { return document_.get(); }
    int get_frames_drawn() const { return frames_drawn_; }

private:
    bool set_up_devices();
    // Plug-ins' and devices' messages, said in this run's voice.
    std::function<void(std::string_view, std::string_view)> message_box_sink();
    void initialise_plugins(int reason);
    // Starts analysing the soundtrack when the document has an audio spectrum.
    void feed_spectrum();

    // Clears and draws one frame up to (not including) present; false when the device refused.
    bool draw_frame(DeviceDriverC& device, int32_t time);
    // The demo interface refers to the document's objects; it goes first.
    void release_run_objects();

    // What a run holds from begin_run to end_run.
    struct Run;
    std::unique_ptr<Run> run_;

    // The registry outlives everything created through it.
    ClassRegistryC registry_;
    Diagnostics diagnostics_;
    std::unique_ptr<LoadMessages> load_messages_;
    std::unique_ptr<Document> document_;
    std::unique_ptr<TimeContextC> time_context_;
    std::unique_ptr<DemoInterfaceC> demo_;
    DeviceChangeHandler change_handler_;
    void* instance_ = nullptr;
    DisplayOptions display_;
    int fullscreen_width_ = 0;
    int fullscreen_height_ = 0;
    std::filesystem::path music_path_;
    std::optional<std::filesystem::path> spectrum_soundtrack_;
    bool wait_for_spectrum_ = false;
    bool spectrum_in_steps_ = false;
    std::unique_ptr<SoundtrackSpectrum> spectrum_feed_;
    DemoClock* clock_ = nullptr;
    FrameSink* sink_ = nullptr;
    KeyListener* key_listener_ = nullptr;
    FrameOverlay* overlay_ = nullptr;
    std::function<void(float)> progress_;
    std::function<bool()> stop_;
    std::string failure_report_;
    int frames_drawn_ = 0;
};

}  // namespace lumivera
