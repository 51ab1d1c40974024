// What the fuzz targets share: a scratch file per process, and a check that stops the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Writes the bytes to this process's scratch file called name (in TMPDIR, else /tmp) and
// returns its path. The same path is rewritten for every input.
std::string write_fuzz_file(const char* name, const uint8_t* data, size_t size);

// Reports what failed and aborts, which libFuzzer records as a crash with its input.
void fuzz_check(bool condition, const char* what);
