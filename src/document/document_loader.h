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

// The lines of a file the DOS reading (a loop of fgets into 512 bytes, docs/format.md) leaves
// out, by cause, each line counted once under its first cause here; a hidden line (one whose
// first bytes are 0xFF 0xE8) is none of them.
struct DroppedLines {
    int64_t unterminated; // the last line, which has no line feed: 0 or 1
    int64_t long_lines;   // lines longer than 510 bytes, of which only the last piece is kept
    int64_t nul_lines;    // lines holding a NUL byte
};

inline int64_t dropped_total(const DroppedLines& dropped) {
    return dropped.unterminated + dropped.long_lines + dropped.nul_lines;
}

// Which lines a load keeps, and what it found the DOS reading drops. The viewers keep the DOS
// reading, as the documents were always shown; whole_lines keeps the file's own lines instead:
// the last line without its line feed, a long line whole (one longer than WHOLE_LINE_PIECE
// bytes goes on in lines of that length), a NUL shown as a space (the blank glyph). CR LF, the
// end at Ctrl+Z and hidden lines are read alike in both. dropped is filled either way.
struct LineReading {
    bool whole_lines;
    DroppedLines dropped;
};

// 256 KiB: an eighth of a storage block (less in a test build's small blocks).
extern const size_t WHOLE_LINE_PIECE;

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
// reading (which may be null: the DOS reading) chooses the lines and is told what was dropped.
LoadResult load_document(LineList* list, const char* path, LoadProgress progress = nullptr,
                         void* progress_context = nullptr, LineReading* reading = nullptr);

// The same loading from the size bytes at bytes, handed over in reads of read_size bytes (1 to
// LOAD_READ_SIZE; 0 means LOAD_READ_SIZE), so tests and the fuzz target can place the reads'
// boundaries anywhere. Its progress calls pass size as the file's size.
LoadResult load_document_bytes(LineList* list, const char* bytes, size_t size, size_t read_size,
                               LoadProgress progress = nullptr, void* progress_context = nullptr,
                               LineReading* reading = nullptr);
