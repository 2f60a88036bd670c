#include "cli/interrupt_signals.h"

namespace lumivera {

namespace {

// A signal handler reaches nothing but what is static; a lock-free atomic of this type is all
// it may touch.
volatile std::sig_atomic_t g_received = 0;

extern "C" void remember_signal(int signal_number)
{
    if (g_received == 0) g_received = signal_number;
}

}  // namespace

InterruptSignals::InterruptSignals()
{
    g_received = 0;
    struct sigaction action {};
    action.sa_handler = remember_signal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls resume: a file being written when the signal comes is finished.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &previous_interrupt_);
    sigaction(SIGTERM, &action, &previous_terminate_);
    sigset_t ours;
    sigemptyset(&ours);
    sigaddset(&ours, SIGINT);
    sigaddset(&ours, SIGTERM);
    pthread_sigmask(SIG_UNBLOCK, &ours, &previous_mask_);
}

InterruptSignals::~InterruptSignals()
{
    pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
    sigaction(SIGINT, &previous_interrupt_, nullptr);
    sigaction(SIGTERM, &previous_terminate_, nullptr);
}

int InterruptSignals::received() const
{
    return g_received;
}

}  // namespace lumivera
