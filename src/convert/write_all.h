// Writing a whole buffer to a file descriptor, through short writes and interruptions.
#pragma once

#include <cstddef>

// Writes size bytes of data to descriptor; returns how many went, fewer than size when writing
// failed (errno says why, unless the system wrote nothing without an error).
size_t write_all(int descriptor, const void* data, size_t size);
