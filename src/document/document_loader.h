// The document loader: the lines of a file, or of bytes in memory, read into an empty list.
#pragma once

#include "document/line_list.h"

#include <cstddef>
#include <cstdint>

// How a load ended. Every outcome but LOAD_NOT_OPENED keeps the lines read up to its end.
enum LoadResult {
    LOAD_COMPLETE,      // the whole file was read (a read error ends it like its end)
    LOAD_NOT_OPENED,    // the file did not open: the list stays empty
    LOAD_STOPPED,       // the progress callback asked to stop
    LOAD_OUT_OF_MEMORY, // storage for the next line could not be had
};

// Called after each read of the file (one read per LOAD_READ_SIZE bytes) with the bytes read so
// far and the file's size when it was opened (a file that grows meanwhile is read to its new
// end, so bytes_read may pass it); returning false stops the load.
typedef bool (*LoadProgress)(void* context, uint64_t bytes_read, uint64_t file_size);

// What the loader reads at a time.
constexpr size_t LOAD_READ_SIZE = size_t(1) << 18;

// Fills an empty list with the lines of the file at path. A name that does not open as a
// regular disk file (missing, a directory, a device, a pipe, a FIFO, a console) leaves the list
// empty; a read error, exhausted memory or a stop asked for by progress (which may be null) ends
// the loading with the lines read so far.
LoadResult load_document(LineList* list, const char* path, LoadProgress progress = nullptr,
                         void* progress_context = nullptr);

// The same loading from the size bytes at bytes, handed over in reads of read_size bytes (1 to
// LOAD_READ_SIZE; 0 means LOAD_READ_SIZE), so tests and the fuzz target can place the reads'
// boundaries anywhere. Its progress calls pass size as the file's size.
LoadResult load_document_bytes(LineList* list, const char* bytes, size_t size, size_t read_size,
                               LoadProgress progress = nullptr, void* progress_context = nullptr);
