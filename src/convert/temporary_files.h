// The names of the temporary files this process has made and not yet renamed or removed, kept
// so that a signal that ends the process can remove them: where the file system has no files
// without a name, an interrupted conversion would otherwise leave its half-written output.
#pragma once

struct TemporaryRecord;

// Records path; the record stays until forget_temporary. Null when there was no memory for it.
TemporaryRecord* record_temporary(const char* path);

// The file has its final name or is gone: it is no longer removed.
void forget_temporary(TemporaryRecord* record);

// Removes every recorded file. Async-signal-safe: it only reads the records and unlinks.
void remove_recorded_temporaries();
