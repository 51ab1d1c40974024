// Ctrl+C and SIGTERM: the batch ends at once, its workers with it, the progress line is closed,
// no temporary file stays and a line says how far the run got; the process then ends by the
// signal, so the shell sees 130 or 143 as for any program stopped that way.
#pragma once

#include <sys/types.h>

// Installs the handlers for SIGINT, SIGTERM, SIGHUP and SIGPIPE, unless the signal is ignored (a
// job started in the background by a shell without job control, or under nohup), which it stays.
void install_interrupt_handlers();

// The batch's workers, ended and waited for by the handler. A forked worker forgets those its
// parent recorded: they are not its own.
void record_worker(pid_t pid);
void forget_worker(pid_t pid);
void forget_workers();

// Whether the progress line is on the terminal, so the handler closes it.
void set_progress_line_open(bool open);

// The run's jobs, and whether a stop by SIGINT or SIGTERM ends it with the line saying how many
// were converted ("stopped: N converted, M not converted"); a worker, stopped with the run, says
// nothing. note_converted keeps the count of the jobs converted so far.
void report_stop(size_t jobs, bool say);
void note_converted(size_t converted);
