// Knobs for the converter's tests: they make the program take paths it takes only on some
// systems. The tests set them in the environment of the program they run; nothing else does.
#pragma once

// PISAREL_TEST_NAMED_TEMPORARIES=1: every output is written under a temporary name, as where
// the file system has no files without a name (NFS, CIFS, FAT) or there is no /proc.
bool named_temporaries_only();
