#include "run/interrupt.h"

#include <csignal>

#include "textio/stop.h"

namespace quilmo {

namespace {

volatile std::sig_atomic_t g_signal = 0;

extern "C" void note_signal(int sig) {
    if (g_signal != 0) {
        // Only what is safe in a handler: the default action, taken at once.
        std::signal(sig, SIG_DFL);
        std::raise(sig);
        return;
    }
    g_signal = sig;
}

}  // namespace

void catch_interrupts() {
    struct sigaction sa {};
    sa.sa_handler = note_signal;
    sigemptyset(&sa.sa_mask);
    // No SA_RESTART: a console prompt that waits for an answer ends at once.
    sa.sa_flags = 0;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

int interrupt_signal() { return g_signal; }

std::string interrupt_name() {
    switch (g_signal) {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        default:
            return "signal " + std::to_string(g_signal);
    }
}

void stop_if_interrupted() {
    if (g_signal != 0) throw RunStop("Interrupted by " + interrupt_name());
}

}  // namespace quilmo
