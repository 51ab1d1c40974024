// The names of the temporary files this process has made and not yet renamed or removed, kept
// so that a signal that ends the process can remove them: where the file system has no files
// without a name, an interrupted conversion would otherwise leave its half-written output.
// And the window in which a conversion's outputs take their final names, during which a stop
// waits for the names given to be taken back (all or none).
#pragma once

struct TemporaryRecord;

// Records path; the record stays until forget_temporary. Null when there was no memory for it.
TemporaryRecord* record_temporary(const char* path);

// The file has its final name or is gone: it is no longer removed.
void forget_temporary(TemporaryRecord* record);

// Removes every recorded file. Async-signal-safe: it only reads the records and unlinks.
void remove_recorded_temporaries();

// While outputs are named (begin_naming ... end_naming), a signal that would end the process is
// put off: the handler calls defer_stop, which notes the signal and says true, and returns; the
// naming sees stop_deferred, takes back the names it gave and puts back what they replaced, and
// end_naming raises the signal again, now to end the process. defer_stop is async-signal-safe.
void begin_naming();
bool defer_stop(int signal_number);
bool stop_deferred();
void end_naming();
