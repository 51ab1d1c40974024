// The handler of SIGINT, SIGTERM, SIGHUP and SIGPIPE. It does only what is async-signal-safe:
// unlink, kill, waitpid and write, over records that are plain words set before they are needed.
#include "convert/interrupt.h"

#include "convert/progress.h"
#include "convert/temporary_files.h"

#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int MOST_WORKERS = 1024; // what -j takes

volatile sig_atomic_t workers[MOST_WORKERS]; // the pids, 0 for a free place
volatile sig_atomic_t progress_line_open = 0;
volatile sig_atomic_t says_stop = 0;
// Counts a sig_atomic_t holds: a run of more than 2^31 jobs is not made.
volatile sig_atomic_t run_jobs = 0;
volatile sig_atomic_t converted_jobs = 0;

void on_interrupt(int signal_number) {
    int saved = errno;
    // Outputs taking their names are taken back first; the stop comes once they are.
    if (defer_stop(signal_number)) {
        errno = saved;
        return;
    }
    remove_recorded_temporaries();
    for (int i = 0; i < MOST_WORKERS; ++i)
        if (workers[i] > 0) kill(static_cast<pid_t>(workers[i]), SIGTERM);
    for (int i = 0; i < MOST_WORKERS; ++i)
        if (workers[i] > 0) waitpid(static_cast<pid_t>(workers[i]), nullptr, 0);
    if (progress_line_open) {
        ssize_t written = write(STDERR_FILENO, CLEAR_LINE, sizeof CLEAR_LINE - 1);
        (void)written;
    }
    if (says_stop && (signal_number == SIGINT || signal_number == SIGTERM)) {
        char line[STOPPED_ROOM];
        uint64_t converted = static_cast<uint64_t>(converted_jobs);
        uint64_t jobs = static_cast<uint64_t>(run_jobs);
        size_t length =
            stopped_message(line, sizeof line, converted, jobs > converted ? jobs - converted : 0);
        ssize_t written = write(STDERR_FILENO, line, length);
        (void)written;
    }
    // Ended by the signal itself: the default action once the handler returns.
    std::signal(signal_number, SIG_DFL);
    raise(signal_number);
    errno = saved;
}

void install(int signal_number) {
    struct sigaction action {};
    if (sigaction(signal_number, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) return;
    action = {};
    action.sa_handler = on_interrupt;
    // A stop put off returns to the naming, whose calls then go on.
    action.sa_flags = SA_RESTART;
    sigfillset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
}

} // namespace

void install_interrupt_handlers() {
    install(SIGINT);
    install(SIGTERM);
    // A closed terminal, and a reader that went away (`pisarel-convert --to pdf - | head`):
    // the run ends by these too, and must not leave its temporaries either.
    install(SIGHUP);
    install(SIGPIPE);
}

void record_worker(pid_t pid) {
    for (int i = 0; i < MOST_WORKERS; ++i)
        if (workers[i] == 0) {
            workers[i] = pid;
            return;
        }
}

void forget_worker(pid_t pid) {
    for (int i = 0; i < MOST_WORKERS; ++i)
        if (workers[i] == pid) workers[i] = 0;
}

void forget_workers() {
    for (int i = 0; i < MOST_WORKERS; ++i)
        workers[i] = 0;
}

void set_progress_line_open(bool open) {
    progress_line_open = open;
}

void report_stop(size_t jobs, bool say) {
    run_jobs = static_cast<sig_atomic_t>(jobs);
    converted_jobs = 0;
    says_stop = say;
}

void note_converted(size_t converted) {
    converted_jobs = static_cast<sig_atomic_t>(converted);
}
