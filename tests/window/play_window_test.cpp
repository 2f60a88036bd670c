// Plays a long document in a real window (run under an X server, e.g. xvfb-run) and ends it the
// way a person would: a click, or the window's close request.
#include "core/class_registry.h"
#include "core/device_context.h"
#include "gldevice/gl_device_driver.h"
#include "support/program.h"
#include "support/temp_files.h"
#include "timeline/composition.h"
#include "timeline/document.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace lumivera {
namespace {

using namespace std::chrono_literals;

using test::run_command;

// Asks the window to close, as a window manager's close button does (WM_DELETE_WINDOW).
// libX11 is opened at run time so that the test programs need no X11 link of their own.
bool send_close_request(unsigned long window)
{
    void* x11 = dlopen("libX11.so.6", RTLD_NOW);
    if (!x11) return false;
    auto open_display = reinterpret_cast<Display* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
    auto intern_atom = reinterpret_cast<Atom (*)(Display*, const char*, Bool)>(dlsym(x11, "XInternAtom"));
    auto send_event = reinterpret_cast<Status (*)(Display*, Window, Bool, long, XEvent*)>(dlsym(x11, "XSendEvent"));
    auto flush = reinterpret_cast<int (*)(Display*)>(dlsym(x11, "XFlush"));
    auto close_display = reinterpret_cast<int (*)(Display*)>(dlsym(x11, "XCloseDisplay"));
    auto set_error_handler = reinterpret_cast<XErrorHandler (*)(XErrorHandler)>(dlsym(x11, "XSetErrorHandler"));
    auto sync = reinterpret_cast<int (*)(Display*, Bool)>(dlsym(x11, "XSync"));
    Display* display = open_display ? open_display(nullptr) : nullptr;
    if (!display) return false;
    // Xlib's own handler ends the process on an error; a vanished window should fail the test only.
    static bool failed;
    failed = false;
    const XErrorHandler previous = set_error_handler([](Display*, XErrorEvent*) {
        failed = true;
        return 0;
    });
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = intern_atom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(intern_atom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const Status sent = send_event(display, window, False, NoEventMask, &event);
    flush(display);
    sync(display, False);
    close_display(display);
    set_error_handler(previous);
    return sent != 0 && !failed;
}

// Played with each renderer: GL ES 2.0 must work in a window as well as headless.
class PlayWindowTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY")) FAIL() << "needs an X server (run under xvfb-run, as make test does)";
        if (run_command("command -v xdotool").empty()) FAIL() << "needs xdotool (scripts/install-deps installs it)";

        ClassRegistryC registry;
        registry.register_class(GlDeviceDriver::descriptor());
        Document document(registry);
        document.get_composition().set_size(320, 240);
        document.get_composition().set_length(2048 * 600);  // ten minutes
        document.get_device_context().add(static_cast<DeviceInterfaceC*>(registry.create(GlDeviceDriver::kClassId)));
        path_ = dir_.file("long.dmo");
        ASSERT_EQ(document.save(path_), 0);
    }

    void TearDown() override
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    // Starts the player and answers the X window id of its window, 0 when none appeared.
    unsigned long start_player()
    {
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive a test that died
            execl(LUMIVERA_EXE, LUMIVERA_EXE, "play", path_.c_str(), "--window", "320x240", "--no-audio", "--renderer",
                  GetParam(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // By process: other tests may have Lumivera windows open at the same time.
        const std::string id = run_command("timeout 20 xdotool search --sync --onlyvisible --pid " +
                                           std::to_string(pid_) + " --name '^Lumivera$' | head -n 1");
        // Let the first frames through so that the loop is running when the input arrives.
        std::this_thread::sleep_for(300ms);
        return std::strtoul(id.c_str(), nullptr, 10);
    }

    // The exit code, or -1 when the player did not end within 15 seconds.
    int wait_for_exit()
    {
        for (int i = 0; i < 150; ++i) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = 0;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(100ms);
        }
        return -1;
    }

    test::TempDir dir_;
    std::string path_;
    pid_t pid_ = 0;
};

TEST_P(PlayWindowTest, ClickEndsTheDemo)
{
    const unsigned long window = start_player();
    ASSERT_NE(window, 0u);
    run_command("xdotool mousemove --window " + std::to_string(window) + " 100 100 click 1");
    EXPECT_EQ(wait_for_exit(), 0);
}

TEST_P(PlayWindowTest, CloseRequestEndsTheDemo)
{
    const unsigned long window = start_player();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(send_close_request(window));
    EXPECT_EQ(wait_for_exit(), 0);
}

// A signal ends `play` as it ends every command: with 128 + its number once the window is up,
// for a document and for a description being watched alike.
TEST_P(PlayWindowTest, ASignalEndsItWith128PlusItsNumber)
{
    const std::string description = dir_.file("watched.json");
    std::ofstream(description) << R"({"devices": [{"name": "Gl Device Driver"}],
 "composition": {"width": 320, "height": 240, "length": 1228800}})";
    struct Case {
        std::vector<std::string> arguments;
        int signal_number;
        int exit_code;
    };
    const Case cases[] = {
        {{"play", path_}, SIGTERM, 143},
        {{"play", path_}, SIGINT, 130},
        {{"play", description, "--watch"}, SIGTERM, 143},
        {{"play", description, "--watch"}, SIGINT, 130},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.back() + " " + std::to_string(c.signal_number));
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"--window", "320x240", "--no-audio", "--renderer", GetParam()});
        const std::string err = dir_.file("err.txt");
        pid_ = test::start_program(arguments, err);
        ASSERT_GT(pid_, 0);
        const std::string id = run_command("timeout 20 xdotool search --sync --onlyvisible --pid " +
                                           std::to_string(pid_) + " --name '^Lumivera$' | head -n 1");
        ASSERT_NE(std::strtoul(id.c_str(), nullptr, 10), 0u);
        std::this_thread::sleep_for(300ms);
        kill(pid_, c.signal_number);
        const test::Finished finished = test::wait_for_program(pid_, err);
        pid_ = 0;
        ASSERT_TRUE(WIFEXITED(finished.status)) << finished.err;
        EXPECT_EQ(WEXITSTATUS(finished.status), c.exit_code) << finished.err;
        EXPECT_NE(finished.err.find("lumivera play: interrupted\n"), std::string::npos) << finished.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Renderers, PlayWindowTest, ::testing::Values("es1", "es2"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
}  // namespace lumivera
