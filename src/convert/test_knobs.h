// Knobs for the converter's tests: they make the program take paths it takes only on some
// systems, or reach a limit without its size. The tests set them in the environment of the
// program they run; nothing else does.
#pragma once

#include <cstdint>

// PISAREL_TEST_NAMED_TEMPORARIES=1: every output is written under a temporary name, as where
// the file system has no files without a name (NFS, CIFS, FAT) or there is no /proc.
bool named_temporaries_only();

// PISAREL_TEST_STDIN_COPY_LIMIT=N: the copy of a pipe on standard input holds at most N bytes
// rather than STDIN_COPY_LIMIT, so the limit is reached in a test.
uint64_t standard_input_copy_limit();
