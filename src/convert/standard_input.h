// Standard input as an input: where the loader reads it from.
#pragma once

#include <cstdint>
#include <string>

struct TemporaryRecord;

// Whether standard input is a regular file the loader can open (as /dev/stdin), not a pipe.
bool standard_input_is_file();

// The most a copy of a pipe on standard input holds: the formats that take the document whole
// hold it in memory too, and a pipe without end (yes | ...) would otherwise fill the disk.
constexpr uint64_t STDIN_COPY_LIMIT = uint64_t(4) << 30;

// The file it was redirected from, or a copy of what a pipe brings in a temporary file under
// TMPDIR, which *record then holds for removal (a signal removes it too); "" with the reason in
// *error when it could not be copied or brought more than the copy holds.
std::string standard_input_path(TemporaryRecord** record, std::string* error);
