// The scan of a file in pieces, as the browser's folder search feeds it, against the scan of the
// whole file: the same lines, numbers, view lines and matches for every piece size, across
// lines of every kind at a piece's edge.
#include "search/file_scan.h"
#include "web/piece_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

namespace {

// number, view_line, start, end, column, end column
typedef std::tuple<int64_t, int32_t, uint32_t, uint32_t, int32_t, int32_t> Hit;

bool collect(void* context, const MatchedLine& line) {
    for (const LineMatch& m : *line.matches)
        static_cast<std::vector<Hit>*>(context)->push_back(
            Hit{line.line.number, line.line.view_line, m.start, m.end, line.text->columns[m.start],
                line.text->columns[m.end]});
    return true;
}

struct Scan {
    Searcher searcher;
    ScanScratch scratch;
};

void prepare(Scan* scan, const char* utf8) {
    SearchOptions options;
    options.case_mode = CASE_BLIND;
    options.fixed_strings = true;
    std::string error;
    ASSERT_TRUE(prepare_search({utf8}, options, nullptr, &scan->searcher, &error)) << error;
    prepare_scan_scratch(scan->searcher, &scan->scratch);
}

std::vector<Hit> whole_hits(Scan* scan, const std::string& file) {
    std::vector<Hit> hits;
    scan_file_bytes(scan->searcher, reinterpret_cast<const unsigned char*>(file.data()),
                    file.size(), ScanNeeds{true, true}, &scan->scratch, collect, &hits);
    return hits;
}

// The file fed in pieces of piece bytes; stops feeding once the text has ended.
std::vector<Hit> piece_hits(Scan* scan, const std::string& file, size_t piece, size_t* fed) {
    std::vector<Hit> hits;
    PieceScan pieces;
    start_piece_scan(&pieces);
    *fed = 0;
    do {
        const size_t size = std::min(piece, file.size() - *fed);
        std::copy_n(file.data() + *fed, size, piece_scan_room(&pieces, size));
        *fed += size;
        scan_piece(&pieces, scan->searcher, &scan->scratch, size, *fed == file.size(), collect,
                   &hits);
    } while (*fed < file.size() && !pieces.ended);
    return hits;
}

// Lines of every kind the viewer knows, a match in most: plain, split by markup, hidden, long
// (cut into 511-byte pieces, the match in the last piece or in a dropped one), CR LF, with a
// NUL (dropped), a lone CR before CR LF, an empty line.
std::string kinds_of_lines() {
    const std::string word = "\xA4\xAE\xA3\xAE\xA2\xAE\xE0";          // "договор" in CP866
    const std::string split = "\xA4\xAE\xFF\x31\xA3\xAE\xA2\xAE\xE0"; // a font change inside it
    const std::string capitals = "\x84\x8E\x83\x8E\x82\x8E\x90";      // "ДОГОВОР"
    std::string file;
    file += "first " + word + "\n";
    file += split + " " + capitals + "\r\n";
    file += "\xFF\xE8" + word + "\n";
    file += std::string(1200, 'x') + word + "\n";
    file += word + std::string(1600, 'y') + "\n";
    file += std::string(3000, 'z') + split + "\r\n";
    file += word + std::string("\0", 1) + "\n";
    file += word + "\r\r\n";
    file += "\n";
    file += "\tafter a tab " + word + "\n";
    return file;
}

} // namespace

TEST(PieceScan, EveryPieceSizeGivesTheWholeFilesLines) {
    Scan scan;
    prepare(&scan, "договор");
    std::string file;
    for (int k = 0; k < 3; ++k)
        file += kinds_of_lines();
    file += "\xA4\xAE\xA3\xAE\xA2\xAE\xE0 without its line feed";
    const std::vector<Hit> whole = whole_hits(&scan, file);
    ASSERT_GT(whole.size(), 20u);
    size_t fed;
    for (size_t piece = 1; piece <= 1100; ++piece)
        ASSERT_EQ(piece_hits(&scan, file, piece, &fed), whole) << "pieces of " << piece;
    for (size_t piece : {2047u, 4096u, 7000u, 1u << 20})
        ASSERT_EQ(piece_hits(&scan, file, piece, &fed), whole) << "pieces of " << piece;
    // An empty file: one empty piece, its last.
    EXPECT_TRUE(piece_hits(&scan, "", 4096, &fed).empty());
    release_search(&scan.searcher);
}

// The text ends at its first Ctrl+Z: the pieces after the one that holds it are not needed.
TEST(PieceScan, TheTextEndsAtACtrlZ) {
    Scan scan;
    prepare(&scan, "договор");
    const std::string before = kinds_of_lines();
    const std::string file = before + "\x1A" + kinds_of_lines() + kinds_of_lines();
    const std::vector<Hit> whole = whole_hits(&scan, file);
    ASSERT_EQ(whole, whole_hits(&scan, before));
    size_t fed;
    for (size_t piece : {1u, 100u, 511u, 4096u}) {
        ASSERT_EQ(piece_hits(&scan, file, piece, &fed), whole) << piece;
        EXPECT_EQ(fed, (before.size() / piece + 1) * piece) << piece;
    }
    release_search(&scan.searcher);
}
