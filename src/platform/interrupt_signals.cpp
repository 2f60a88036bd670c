#include "platform/interrupt_signals.h"

#include <unistd.h>

#include <array>
#include <cstring>

namespace lumivera {

namespace {

// A signal handler reaches nothing but what is static; lock-free atomics of this type and a
// fixed buffer are all it may touch.
volatile std::sig_atomic_t g_received = 0;
volatile std::sig_atomic_t g_catching = 0;
volatile std::sig_atomic_t g_pending = 0;
std::array<char, 4096> g_pending_path{};

extern "C" void on_signal(int signal_number)
{
    if (g_catching) {
        if (g_received == 0) g_received = signal_number;
        return;
    }
    if (g_pending) ::unlink(g_pending_path.data());
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

void install(struct sigaction& previous_interrupt, struct sigaction& previous_terminate)
{
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls resume: a file being written when the signal comes is finished.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &previous_interrupt);
    sigaction(SIGTERM, &action, &previous_terminate);
}

void restore(const struct sigaction& previous_interrupt, const struct sigaction& previous_terminate)
{
    sigaction(SIGINT, &previous_interrupt, nullptr);
    sigaction(SIGTERM, &previous_terminate, nullptr);
}

}  // namespace

InterruptSignals::InterruptSignals()
{
    g_received = 0;
    g_catching = 1;
    install(previous_interrupt_, previous_terminate_);
    sigset_t ours;
    sigemptyset(&ours);
    sigaddset(&ours, SIGINT);
    sigaddset(&ours, SIGTERM);
    pthread_sigmask(SIG_UNBLOCK, &ours, &previous_mask_);
}

InterruptSignals::~InterruptSignals()
{
    pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
    restore(previous_interrupt_, previous_terminate_);
    g_catching = 0;
}

int InterruptSignals::received() const
{
    return g_received;
}

RemoveOnSignal::RemoveOnSignal(const std::string& path)
{
    if (path.size() >= g_pending_path.size()) return;
    std::memcpy(g_pending_path.data(), path.c_str(), path.size() + 1);
    g_pending = 1;
    // While a command catches the signals, its handler is in place already and the file is
    // finished before the command stops.
    if (!g_catching) {
        install(previous_interrupt_, previous_terminate_);
        installed_ = true;
    }
}

RemoveOnSignal::~RemoveOnSignal()
{
    if (installed_) restore(previous_interrupt_, previous_terminate_);
    g_pending = 0;
}

}  // namespace lumivera
