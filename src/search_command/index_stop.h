// Ctrl+C, SIGTERM and SIGHUP during an index run: the run stops between files, gives up its
// changes (the database stays as it was before the run, a first build leaves nothing), closes
// the progress line and then ends by the signal, so the shell sees 130 or 143 as for any
// program stopped that way.
#pragma once

// Installs the handlers, which only note the signal; a signal that is ignored (a job started in
// the background by a shell without job control, or under nohup) stays ignored.
void install_stop_handlers();

// Whether a stop was asked for.
bool stop_asked();

// Ends the process by the signal that asked for the stop.
[[noreturn]] void end_by_stop_signal();

// Called by the writer after each file written: with PISAREL_TEST_STOP_AFTER=N:SIGNAL in the
// environment (SIGNAL TERM, INT or KILL), the process sends itself that signal after the Nth,
// for the tests of a stopped run. Nothing else sets it.
void test_stop_after_file(long files_written);
