// The document's file as the loader reads it: a regular disk file only, read in binary.
#pragma once

#include <cstddef>
#include <cstdint>

struct DocumentFile {
#if defined(_WIN32)
    void* handle; // a HANDLE
#else
    int descriptor;
#endif
    uint64_t size; // when it was opened
};

// Opens the file at path for reading. Anything but a regular disk file (a directory, a device,
// a pipe, a FIFO, a console) counts as a file that did not open, and finding that out never
// waits for a writer or a device.
bool open_document_file(DocumentFile* file, const char* path);

// Reads up to room bytes; 0 at the end of the file or on a read error.
size_t read_document_file(DocumentFile* file, char* into, size_t room);

void close_document_file(DocumentFile* file);
