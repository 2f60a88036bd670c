/*
 * Plays one loaded document. init builds the document, the time context and the demo interface
 * around the registry, and load reads the file. A run then goes through set_up_run (clock, sink,
 * devices opened) and finish_set_up (plug-ins initialised, spectrum fed, device recorded, clock
 * started), then run_frame until it returns false, then end_run, which releases the run and the
 * document's objects. Run holds the state of one run, and a non-null run_->device marks that
 * finish_set_up has completed. DeviceChangeHandler re-initialises effects and importables when the
 * device reports a change, pointing at the composition and demo interface until release clears it.
 */
#include "app/application.h"

#include "plugins/builtin_classes.h"
#include "app/frame_overlay.h"
#include "app/frame_sink.h"
#include "app/load_messages.h"
#include "app/music_demo_clock.h"
#include "core/device_context.h"
#include "core/result.h"
#include "core/viewport.h"
#include "gldevice/gl_device_driver.h"
#include "math/bbox2.h"
#include "math/color.h"
#include "platform/message.h"
#include "platform/platform_window.h"
#include "platform/system_settings.h"
#include "plugins/spectrum/audio_spectrum.h"
#include "timeline/composition.h"
#include "timeline/demo_interface.h"
#include "timeline/device_lookup.h"
#include "timeline/document.h"
#include "timeline/effect.h"
#include "timeline/file_handle.h"
#include "timeline/file_list.h"
#include "timeline/importable.h"
#include "timeline/layer.h"
#include "timeline/layer_traversal.h"
#include "timeline/time_context.h"

namespace lumivera {

namespace {
// Idle timers are reset and frame numbers wrap after this many frames.
constexpr int kFramesPerIdleReset = 100;
// Colour, depth and stencil together, so every buffer starts each frame from the clear values.
constexpr uint32_t kClearAll = DeviceDriverC::kClearColor | DeviceDriverC::kClearDepth | DeviceDriverC::kClearStencil;
// Passed to the device's init; the GL device does not use it.
constexpr int kDeviceIdentifier = 123;

// Off-screen pictures beyond the device's budget stay empty; one line says why, rather than
// leaving empty rectangles to guess at.
void report_refused_surfaces(DeviceDriverC& device, const Diagnostics& diagnostics)
{
    // Only the GL driver keeps a surface budget, so other drivers never produce this line. The
    // limit is in bytes, and >> 20 turns it into whole megabytes: 67108864 >> 20 = 64.
    auto* gl = dynamic_cast<GlDeviceDriver*>(&device);
    if (!gl) return;
    const SurfaceBudget& budget = gl->get_surface_budget();
    if (budget.refused() == 0) return;
    diagnostics.say(std::to_string(budget.refused()) + " off-screen picture(s) left empty: they would take more than " +
                    std::to_string(budget.limit() >> 20) + " MB of buffers");
}

void initialise_files(FileListC& files, int reason, DemoInterfaceC* demo)
{
    // Entries without a handle, or whose handle has no importable, are skipped; `reason` is passed
    // through unchanged.
    for (int i = 0; i < files.get_file_count(); ++i) {
        FileHandleC* handle = files.get_file(i);
        if (ImportableC* importable = handle ? handle->get_importable() : nullptr) importable->initialise(reason, demo);
    }
}
}  // namespace

void DeviceChangeHandler::set_targets(CompositionC* composition, DemoInterfaceC* demo)
{
    composition_ = composition;
    demo_ = demo;
}

void DeviceChangeHandler::reinitialise(int reason)
{
    // Before init and after release_run_objects the targets are null, so a device change at those
    // times is ignored.
    if (!composition_ || !demo_) return;
    composition_->initialise_effects(reason, demo_);
    if (FileListC* files = demo_->get_file_list()) initialise_files(*files, reason, demo_);
}

ApplicationC::ApplicationC() = default;

ApplicationC::~ApplicationC()
{
    // end_run still needs run_->device and the document. When no run was ever begun it returns at
    // once, and the second call is what releases the document objects then.
    end_run();
    release_run_objects();
}

bool ApplicationC::init(void* instance)
{
    instance_ = instance;
    // The loader messages come first because the document is built with their sink. The time
    // context and demo interface then refer to the document's composition, file list and device
    // context.
    load_messages_ = std::make_unique<LoadMessages>(diagnostics_);
    document_ = std::make_unique<Document>(registry_, load_messages_->sink());
    document_->set_progress_callback(progress_);
    document_->set_stop_check(stop_);
    CompositionC& composition = document_->get_composition();
    time_context_ = std::make_unique<TimeContextC>(composition.get_beats_per_minute(), composition.get_beat_divisions(),
                                                   composition.get_steps_per_division());
    demo_ = std::make_unique<DemoInterfaceC>(&registry_, &document_->get_file_list(), &document_->get_device_context(),
                                             time_context_.get());
    demo_->set_message_box(message_box_sink());
    change_handler_.set_targets(&composition, demo_.get());
    register_application_classes(registry_);
    return true;
}

void ApplicationC::set_progress_callback(std::function<void(float)> callback)
{
    progress_ = std::move(callback);
    // The callback is kept so that init can hand it to a document created later; one that exists
    // already gets it now.
    if (document_) document_->set_progress_callback(progress_);
}

void ApplicationC::set_stop_check(std::function<bool()> stop)
{
    stop_ = std::move(stop);
    if (document_) document_->set_stop_check(stop_);
}

void ApplicationC::set_fullscreen_size(int width, int height)
{
    fullscreen_width_ = width;
    fullscreen_height_ = height;
}

int ApplicationC::load(const std::string& path)
{
    if (!document_) return kNotOpen;
    const int result = document_->load(path);
    // Copied after every load, so a later successful load replaces the report of an earlier
    // failure.
    failure_report_ = document_->get_failure_report();
    // A load cut short on request is no problem of the document's.
    if (!stop_ || !stop_()) load_messages_->report(path, *document_, result);
    return result;
}

struct ApplicationC::Run {
    // Both the music clock and the frame discarder always exist; clock and sink point either at
    // the caller's objects or at these members.
    Run(const std::filesystem::path& music_path, const Diagnostics& diagnostics) : music(music_path, diagnostics) {}

    MusicDemoClock music;
    DiscardFrames discard;
    DemoClock* clock = nullptr;
    FrameSink* sink = nullptr;
    DeviceDriverC* device = nullptr;
    SystemSettings system;
    // Starts at 1; run_frame wraps it back to 0 after kFramesPerIdleReset.
    int frame_counter = 1;
    size_t frame_index = 0;
};

int ApplicationC::run()
{
    if (!begin_run()) return -1;
    while (run_frame()) {
    }
    end_run();
    return 0;
}

bool ApplicationC::begin_run()
{
    return set_up_run() && finish_set_up();
}

bool ApplicationC::set_up_run()
{
    if (!document_ || !demo_) return false;
    CompositionC& composition = document_->get_composition();

    // Without a clock of its own the run follows the soundtrack; only the player's clock plays it.
    run_ = std::make_unique<Run>(clock_ ? std::filesystem::path() : music_path_, diagnostics_);
    Run& run = *run_;
    run.clock = clock_ ? clock_ : &run.music;
    run.sink = sink_ ? sink_ : &run.discard;
    run.clock->prepare();
    // init read the tempo before any load, so it is taken again here from the loaded composition.
    time_context_->set_tempo(composition.get_beats_per_minute(), composition.get_beat_divisions(),
                             composition.get_steps_per_division());

    // A device that cannot be set up keeps everything as it is; the destructor releases it.
    if (!set_up_devices()) {
        run_.reset();
        return false;
    }
    return true;
}

bool ApplicationC::finish_set_up()
{
    // False when set_up_run has not run, or has failed, and also when finish_set_up has completed
    // already.
    if (!run_ || run_->device) return false;
    Run& run = *run_;
    // The plug-ins' pictures go into this run's context, whatever a host made current meanwhile.
    if (DeviceDriverC* device = graphics_device(&document_->get_device_context())) device->activate();
    initialise_plugins(1);
    feed_spectrum();

    // Looked up again after the plug-ins were initialised; without a graphics device the run is
    // dropped, and run_frame and end_run then do nothing for it.
    run.device = graphics_device(&document_->get_device_context());
    if (!run.device) {
        run_.reset();
        return false;
    }
    report_refused_surfaces(*run.device, diagnostics_);

    if (PlatformWindow* window = run.device->get_window()) window->set_key_listener(key_listener_);
    run.clock->start(document_->get_composition());
    return true;
}

bool ApplicationC::run_frame()
{
    if (!run_ || !run_->device) return false;
    Run& run = *run_;
    DeviceDriverC& device = *run.device;
    PlatformWindow* window = device.get_window();
    // Every waiting message first, as the player has always taken them before drawing.
    Message message;
    while (window && window->peek_message(message, true)) {
        window->translate_message(message);
        window->dispatch_message(message);
        if (message.code == message::kQuit) return false;
        // The device is asked again after each message, so the loop never uses a window that the
        // message closed or replaced.
        window = device.get_window();
    }
    int32_t time = 0;
    if ((stop_ && stop_()) || !run.clock->next_frame_time(time)) return false;
    // With the limit at 100, the frame numbers run 1 to 100 first. The counter then reaches 101
    // and drops to 0, so every later cycle runs 0 to 100 and resets the idle timers once.
    if (run.frame_counter > kFramesPerIdleReset) {
        run.frame_counter = 0;
        run.system.reset_idle_timers();
    }
    time_context_->set_frame_number(run.frame_counter);
    ++run.frame_counter;
    if (spectrum_feed_) spectrum_feed_->deliver();
    const bool drawn = draw_frame(device, time);
    // The sink reads the frame back before present leaves the buffer undefined.
    const bool go_on = !drawn || run.sink->take_frame(device, run.frame_index, time);
    ++run.frame_index;
    // The overlay is drawn after the sink has taken its copy, so recorded frames never contain it.
    // It appears only in a visible window.
    if (drawn && overlay_ && window && !window->is_headless()) overlay_->draw_over(device, time);
    if (drawn) device.present();
    return go_on;
}

void ApplicationC::end_run()
{
    if (!run_) return;
    // A run set up but never finished has no device of its own yet.
    DeviceDriverC* device = run_->device;
    PlatformWindow* window = device ? device->get_window() : nullptr;
    if (overlay_ && window && !window->is_headless()) {
        // The overlay's GL objects are released with this device's context current.
        device->activate();
        overlay_->release_gl();
    }
    if (window) window->set_key_listener(nullptr);
    // The clock is released before release_run_objects, while the document still exists.
    run_->clock->release();
    run_.reset();
    release_run_objects();
}

std::function<void(std::string_view, std::string_view)> ApplicationC::message_box_sink()
{
    // The lambda captures `this`, so it may be called only while this application lives.
    return [this](std::string_view caption, std::string_view text) { diagnostics_.message_box(caption, text); };
}

bool ApplicationC::set_up_devices()
{
    CompositionC& composition = document_->get_composition();
    DeviceContextC& devices = document_->get_device_context();
    // Every component in the graphics-device category that is a driver gets opened. The first one
    // that fails to open ends the setup with false, and drivers opened before it stay open.
    for (int i = 0; i < devices.get_count(); ++i) {
        DeviceInterfaceC* component = devices.get(i);
        if (!component || component->get_super_class_id() != super_class::kGraphicsDevice) continue;
        // A component may claim the graphics category without being a driver; it is not used.
        auto* driver = dynamic_cast<DeviceDriverC*>(component);
        if (!driver) continue;

        const int width = composition.get_width();
        const int height = composition.get_height();
        const int bits_per_pixel = 32;  // the GL device takes the depth EGL gives it
        if (ViewportC* viewport = driver->query_viewport()) {
            const BBox2C layout{{0.0f, 0.0f}, {float(width), float(height)}};
            viewport->set_layout(layout);
            viewport->set_visible_rect(layout);
        }

        driver->set_renderer(display_.renderer);
        driver->set_message_box(message_box_sink());
        bool opened;
        if (display_.kind == DisplayOptions::kFullscreen) {
            // A fullscreen size never set, or set to 0, falls back to the composition's picture
            // size.
            if (fullscreen_width_ == 0 || fullscreen_height_ == 0) {
                fullscreen_width_ = width;
                fullscreen_height_ = height;
            }
            opened = driver->init(instance_, nullptr, kDeviceIdentifier, DeviceDriverC::kModeFullscreen,
                                  fullscreen_width_, fullscreen_height_, bits_per_pixel, &change_handler_);
            if (!opened) diagnostics_.message_box("Error", "Could not initialise graphics device (init fullscreen).");
        } else {
            driver->set_headless(display_.kind == DisplayOptions::kHeadless);
            // A window size of 0 means the composition's size; for example a 0 x 0 option on a 400
            // x 240 composition opens a 400 x 240 window.
            const int window_width = display_.width > 0 ? display_.width : width;
            const int window_height = display_.height > 0 ? display_.height : height;
            opened = driver->init(instance_, nullptr, kDeviceIdentifier, DeviceDriverC::kModeWindowed, window_width,
                                  window_height, bits_per_pixel, &change_handler_);
            if (!opened) diagnostics_.message_box("Error", "Could not initialise graphics device (init windowed).");
        }
        if (!opened) return false;
        // Whatever the window size, the drawing size is always the composition's.
        driver->set_size(width, height);
    }
    return true;
}

void ApplicationC::initialise_plugins(int reason)
{
    // Importables are initialised before the composition's effects.
    initialise_files(document_->get_file_list(), reason, demo_.get());
    document_->get_composition().initialise_effects(reason, demo_.get());
}

bool ApplicationC::draw_frame(DeviceDriverC& device, int32_t time)
{
    const CompositionC& composition = document_->get_composition();
    device.activate();
    // The background is four floats in the order red, green, blue, alpha.
    const float* background = composition.get_background_colour();
    ColorC colour(background[0], background[1], background[2]);
    colour.a = background[3];
    device.clear(kClearAll, colour, 1.0f, 0);
    // The clear happens even when begin_draw then refuses; frames_drawn_ counts only the frames
    // that reached end_draw.
    if (!device.begin_draw()) return false;
    device.push_state();
    render_layers(composition, time);
    device.pop_state();
    device.end_draw();
    ++frames_drawn_;
    return true;
}

void ApplicationC::feed_spectrum()
{
    auto* spectrum = find_device<AudioSpectrumC>(&document_->get_device_context(), class_ids::kAudioSpectrum);
    if (!spectrum) return;
    // A soundtrack chosen for the spectrum overrides the music path. When none was chosen, an
    // empty music path is still handed to the feed.
    const std::filesystem::path music = spectrum_soundtrack_.value_or(music_path_);
    // A caller that chose the soundtrack has said already that there is none.
    if (music.empty() && spectrum_soundtrack_) return;
    spectrum_feed_ = std::make_unique<SoundtrackSpectrum>();
    // Steps are used only when frames wait for the analysis; otherwise `wait_for_spectrum_` is
    // passed to a plain start.
    if (wait_for_spectrum_ && spectrum_in_steps_)
        spectrum_feed_->start_in_steps(*spectrum, music, diagnostics_);
    else
        spectrum_feed_->start(*spectrum, music, wait_for_spectrum_, diagnostics_, stop_);
}

void ApplicationC::release_run_objects()
{
    // A worker still analysing is waited for; its levels have no spectrum to go to any more.
    spectrum_feed_.reset();
    // The handler is detached so that a device change arriving during teardown finds no targets.
    // The demo interface goes before the document and the time context it refers to.
    change_handler_.set_targets(nullptr, nullptr);
    demo_.reset();
    document_.reset();
    time_context_.reset();
}

}  // namespace lumivera
