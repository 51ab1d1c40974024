// The stop's handlers: a flag and the signal's number, plain words the handler may set.
#include "search_command/index_stop.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// Zero while no stop has been asked for. A second signal overwrites the first, so the run ends by
// the latest one.
volatile sig_atomic_t stop_signal = 0;

void on_stop(int signal_number) {
    stop_signal = signal_number;
}

void install(int signal_number) {
    struct sigaction action {};
    if (sigaction(signal_number, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) return;
    action = {};
    action.sa_handler = on_stop;
    // Every signal that can be blocked waits while the handler runs, so one handler never
    // interrupts another.
    sigfillset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
}

} // namespace

void install_stop_handlers() {
    install(SIGINT);
    install(SIGTERM);
    install(SIGHUP);
}

bool stop_asked() {
    return stop_signal != 0;
}

void end_by_stop_signal() {
    int signal_number = stop_signal ? static_cast<int>(stop_signal) : SIGTERM;
    // The default action has to be back first: with on_stop still installed, raise would only set
    // the flag again and return.
    std::signal(signal_number, SIG_DFL);
    raise(signal_number);
    _exit(128 + signal_number);
}

void test_stop_after_file(long files_written) {
    static const char* knob = std::getenv("PISAREL_TEST_STOP_AFTER");
    if (!knob) return;
    char* end = nullptr;
    long after = std::strtol(knob, &end, 10);
    // "3:INT" gives after = 3 and leaves end at the colon; a value without a colon sends nothing.
    if (files_written != after || *end != ':') return;
    const char* name = end + 1;
    int signal_number = std::strcmp(name, "KILL") == 0  ? SIGKILL
                        : std::strcmp(name, "INT") == 0 ? SIGINT
                                                        : SIGTERM;
    raise(signal_number);
}
