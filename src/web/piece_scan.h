// The search core's scan of a file fed a piece at a time, as the browser reads a file: each
// piece is scanned up to its last line feed, and the unfinished line it ends with waits for the
// next piece, so that a large file is never held whole. The lines come with their numbers and
// view lines as a scan of the whole file gives them.
#pragma once

#include "search/file_scan.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Where a file's scan has got to.
struct PieceScan {
    // The unfinished line the last piece ended with (carry bytes), then the next piece.
    std::vector<unsigned char> bytes;
    size_t carry;
    int64_t lines_before; // the file's lines before the carry
    int32_t view_lines_before;
    bool ended; // the text ended (at a Ctrl+Z) before the last piece: the rest is not needed
    VisitMatchedLine visit;
    void* context;
};

void start_piece_scan(PieceScan* scan);

// Room for the next piece of size bytes (kept from file to file, grown only).
unsigned char* piece_scan_room(PieceScan* scan, size_t size);

// Scans the piece of size bytes written at the room, the file's last when last: visit gets
// each line with a match (its numbers the whole file's), as scan_file_bytes gives them; a visit
// that returns false ends this piece's scan only.
void scan_piece(PieceScan* scan, const Searcher& searcher, ScanScratch* scratch, size_t size,
                bool last, VisitMatchedLine visit, void* context);
