// The browser folder search's scan of a file in pieces (src/web/piece_scan.cpp) on arbitrary
// file contents, against the scan of the whole file: the same lines with the same numbers,
// view lines and matches, wherever the pieces' edges fall (in a CR LF pair, a long line's
// 511-byte pieces, a markup code, before or after a Ctrl+Z).
//
// Input: two bytes for the pieces' size (1 to 2048 bytes), one for the patterns and options,
// then the file's bytes.
#include "fuzz_support.h"
#include "search/file_scan.h"
#include "web/piece_scan.h"

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

namespace {

// number, view_line, hidden, start, end, column, end column
typedef std::tuple<int64_t, int32_t, bool, uint32_t, uint32_t, int32_t, int32_t> Hit;

bool collect(void* context, const MatchedLine& line) {
    for (const LineMatch& m : *line.matches)
        static_cast<std::vector<Hit>*>(context)->push_back(
            Hit{line.line.number, line.line.view_line, line.line.hidden, m.start, m.end,
                line.text->columns[m.start], line.text->columns[m.end]});
    return true;
}

// Short patterns that arbitrary bytes hold often, one of them Cyrillic (its case forms in
// CP866 both halves of the table), and a markup code's second byte.
const char* const PATTERNS[] = {"a", "ab", "яа", "1"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const size_t piece = 1 + ((data[0] | data[1] << 8) & 2047);
    const uint8_t choice = data[2];
    const unsigned char* file = data + 3;
    const size_t file_size = size - 3;

    SearchOptions options;
    options.case_mode = choice & 1 ? CASE_SENSITIVE : CASE_BLIND;
    options.hidden = (choice & 2) != 0;
    options.fixed_strings = true;
    Searcher searcher;
    std::string error;
    if (!prepare_search({PATTERNS[choice >> 2 & 3]}, options, nullptr, &searcher, &error)) return 0;
    ScanScratch scratch;
    prepare_scan_scratch(searcher, &scratch);

    std::vector<Hit> whole;
    scan_file_bytes(searcher, file, file_size, ScanNeeds{true, true}, &scratch, collect, &whole);

    std::vector<Hit> pieces;
    PieceScan scan;
    start_piece_scan(&scan);
    size_t fed = 0;
    do {
        const size_t next = std::min(piece, file_size - fed);
        std::copy_n(file + fed, next, piece_scan_room(&scan, next));
        fed += next;
        scan_piece(&scan, searcher, &scratch, next, fed == file_size, collect, &pieces);
        fuzz_check(scan.carry < 511, "more than a piece of a line waits for the next");
    } while (fed < file_size && !scan.ended);
    fuzz_check(pieces == whole, "the pieces' lines differ from the whole file's");
    release_search(&searcher);
    return 0;
}
