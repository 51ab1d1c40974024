// A file's scan in pieces. Lines are counted by their line feeds, so a piece scanned up to its
// last line feed starts the next one at a line's start, with the lines before it counted.
#include "web/piece_scan.h"

#include "search/file_lines.h"

#include <cstring>

namespace {

// The viewer keeps the last 511-byte piece of a longer line, its pieces counted from the line's
// start.
constexpr size_t LINE_PIECE = 511;

// Counts the whole lines of [bytes, bytes + size) into the lines before the next piece.
void count_lines(PieceScan* scan, const unsigned char* bytes, size_t size) {
    FileLineCut cut = start_file_lines(bytes, size);
    FileLine line;
    while (next_file_line(&cut, &line, false)) {
    }
    scan->lines_before += cut.number - 1;
    scan->view_lines_before += cut.view_lines;
}

// Keeps the unfinished line [from, end) for the next piece: of a long one only what follows its
// whole pieces, which the viewer drops however the line ends (and the piece it keeps falls the
// same from there).
void keep_carry(PieceScan* scan, const unsigned char* from, const unsigned char* end) {
    from += static_cast<size_t>(end - from) / LINE_PIECE * LINE_PIECE;
    const size_t length = static_cast<size_t>(end - from);
    std::memmove(scan->bytes.data(), from, length);
    scan->carry = length;
}

// The line with the numbers of the whole file.
bool visit_numbered(void* context, const MatchedLine& matched) {
    const PieceScan* scan = static_cast<const PieceScan*>(context);
    MatchedLine line = matched;
    line.line.number += scan->lines_before;
    line.line.view_line += scan->view_lines_before;
    return scan->visit(scan->context, line);
}

} // namespace

void start_piece_scan(PieceScan* scan) {
    scan->carry = 0;
    scan->lines_before = 0;
    scan->view_lines_before = 0;
    scan->ended = false;
}

unsigned char* piece_scan_room(PieceScan* scan, size_t size) {
    if (scan->bytes.size() < scan->carry + size) scan->bytes.resize(scan->carry + size);
    return scan->bytes.data() + scan->carry;
}

void scan_piece(PieceScan* scan, const Searcher& searcher, ScanScratch* scratch, size_t size,
                bool last, VisitMatchedLine visit, void* context) {
    const unsigned char* bytes = scan->bytes.data();
    const size_t total = scan->carry + size;
    if (total == 0) return; // nothing yet (an empty file): no room was made, no bytes to look at
    // The text ends at its first Ctrl+Z: whatever follows it is not the document's, and need not
    // be read. (The file's last piece is scanned whole: the scan itself ends the text there.)
    scan->ended = !last && start_file_lines(bytes, total).end < bytes + total;
    const bool whole = last || scan->ended;
    size_t lines = total; // the bytes of whole lines, scanned now
    if (!whole) {
        while (lines > 0 && bytes[lines - 1] != '\n')
            --lines;
    }
    scan->visit = visit;
    scan->context = context;
    if (lines > 0)
        scan_file_bytes(searcher, bytes, lines, ScanNeeds{true, true}, scratch, visit_numbered,
                        scan);
    if (whole) {
        scan->carry = 0;
        return;
    }
    count_lines(scan, bytes, lines);
    keep_carry(scan, bytes + lines, bytes + total);
}
