// The page's search of a folder of documents: the search core's scan of each file's bytes, by
// the same rules as the page's own find (the same preparation of the text, case-blind unless
// asked, the text a reader sees). The page reads a file from the folder a piece at a time and
// writes each piece into this module's memory; a piece is scanned up to its last line feed, and
// the unfinished line it ends with waits for the next piece, so that a large file is searched
// in slices and never held whole. Each line with a match comes back as numbers, with its
// visible text in UTF-8 beside them, for the page's list of results; the lines past the list's
// room are only counted.
#include "search/file_lines.h"
#include "search/file_scan.h"
#include "search/visible_text.h"
#include "web/document_find.h"

#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Each line with a match, in the numbers: its line in the file (from 1), its index among the
// viewer's lines, where its text starts in the texts and how long it is, the count of its
// matches and, for each, the visible characters [start, end) and the cells [column,
// end_column) they take.
constexpr int32_t LINE_NUMBERS = 5;
constexpr int32_t MATCH_NUMBERS = 4;
// The viewer keeps the last 511-byte piece of a longer line: of a line still unfinished at a
// piece's end only that many bytes, and the piece before them, need wait for the rest.
constexpr size_t LINE_PIECE = 511;

struct FolderSearch {
    std::string text; // the text to find, UTF-8, as the page writes it
    DocumentFind find;
    // The file being read: the unfinished line the last piece ended with (carry bytes at the
    // start of bytes), then the piece the page writes after it.
    std::vector<unsigned char> bytes;
    size_t carry;
    int32_t lines_before; // the file's lines before the carry
    int32_t view_lines_before;
    bool ended; // the text ended (at a Ctrl+Z): the rest of the file is not read
    ScanScratch scratch;
    std::vector<int32_t> numbers;
    std::string texts;
    std::string utf8;
    std::vector<uint32_t> starts;
    int32_t room;  // lines the numbers may still take
    int32_t lines; // lines with a match in the last scan
    int32_t matches;
};

FolderSearch folder;

bool keep_line(void*, const MatchedLine& matched) {
    folder.lines += 1;
    folder.matches += static_cast<int32_t>(matched.matches->size());
    if (folder.room <= 0) return true;
    folder.room -= 1;
    visible_utf8(*matched.text, &folder.utf8, &folder.starts);
    const std::vector<int32_t>& columns = matched.text->columns;
    const int32_t values[LINE_NUMBERS] = {
        static_cast<int32_t>(matched.line.number) + folder.lines_before,
        matched.line.view_line + folder.view_lines_before,
        static_cast<int32_t>(folder.texts.size()), static_cast<int32_t>(folder.utf8.size()),
        static_cast<int32_t>(matched.matches->size())};
    folder.numbers.insert(folder.numbers.end(), values, values + LINE_NUMBERS);
    for (const LineMatch& match : *matched.matches) {
        const int32_t each[MATCH_NUMBERS] = {static_cast<int32_t>(match.start),
                                             static_cast<int32_t>(match.end), columns[match.start],
                                             columns[match.end]};
        folder.numbers.insert(folder.numbers.end(), each, each + MATCH_NUMBERS);
    }
    folder.texts += folder.utf8;
    return true;
}

// Counts the lines of [bytes, bytes + size), whole lines, into the lines before the next piece.
void count_lines(const unsigned char* bytes, size_t size) {
    FileLineCut cut = start_file_lines(bytes, size);
    FileLine line;
    while (next_file_line(&cut, &line, false)) {
    }
    folder.lines_before += static_cast<int32_t>(cut.number - 1);
    folder.view_lines_before += cut.view_lines;
}

// Keeps the unfinished line [from, end) for the next piece: of a long one only its last pieces,
// which hold what the viewer keeps of it however it ends (the pieces before them are dropped
// whole, so the last one falls where it would).
void keep_carry(const unsigned char* from, const unsigned char* end) {
    size_t length = static_cast<size_t>(end - from);
    if (length > 2 * LINE_PIECE) {
        size_t drop = (length / LINE_PIECE - 1) * LINE_PIECE;
        from += drop;
        length -= drop;
    }
    std::memmove(folder.bytes.data(), from, length);
    folder.carry = length;
}

} // namespace

extern "C" {

// Room for the text to find of length bytes, which the page writes in UTF-8.
EMSCRIPTEN_KEEPALIVE char* web_folder_text(int length) {
    folder.text.assign(static_cast<size_t>(length), '\0');
    return &folder.text[0];
}

// Takes the text for the scans that follow, prepared as the page's find prepares its own. False
// when no document can hold it.
EMSCRIPTEN_KEEPALIVE int web_folder_prepare(int match_case) {
    set_document_find(&folder.find, folder.text.data(), folder.text.size(), match_case != 0);
    if (folder.find.can_match) prepare_scan_scratch(folder.find.searcher, &folder.scratch);
    return folder.find.can_match;
}

// A file begins: its first piece comes next.
EMSCRIPTEN_KEEPALIVE void web_folder_file_start() {
    folder.carry = 0;
    folder.lines_before = 0;
    folder.view_lines_before = 0;
    folder.ended = false;
}

// Room for the file's next piece of size bytes (kept from file to file and grown only, so that
// it is not cleared for every file).
EMSCRIPTEN_KEEPALIVE unsigned char* web_folder_room(double size) {
    const size_t needed = folder.carry + static_cast<size_t>(size);
    if (folder.bytes.size() < needed) folder.bytes.resize(needed);
    return folder.bytes.data() + folder.carry;
}

// Scans the piece of size bytes written at web_folder_room, the file's last when last, keeping
// at most room of its lines with a match; returns how many it kept (web_folder_numbers and
// web_folder_texts). web_folder_counts gives every line and match it found.
EMSCRIPTEN_KEEPALIVE int web_folder_scan(double size, int last, int room) {
    folder.numbers.clear();
    folder.texts.clear();
    folder.room = room;
    folder.lines = 0;
    folder.matches = 0;
    const unsigned char* bytes = folder.bytes.data();
    const size_t total = folder.carry + static_cast<size_t>(size);
    // The text ends at its first Ctrl+Z: whatever follows it is not the document's.
    const FileLineCut text = start_file_lines(bytes, total);
    folder.ended = text.end < bytes + total;
    size_t whole = total; // the bytes of whole lines, scanned now
    if (!last && !folder.ended) {
        const unsigned char* feed = bytes + total;
        while (feed > bytes && feed[-1] != '\n')
            --feed;
        whole = static_cast<size_t>(feed - bytes);
    }
    if (folder.find.can_match && whole > 0)
        scan_file_bytes(folder.find.searcher, bytes, whole, ScanNeeds{true, true}, &folder.scratch,
                        keep_line, nullptr);
    if (!last && !folder.ended) {
        count_lines(bytes, whole);
        keep_carry(bytes + whole, bytes + total);
    } else {
        folder.carry = 0;
    }
    return room - folder.room;
}

// Whether the file's text has ended, so that the rest of it need not be read.
EMSCRIPTEN_KEEPALIVE int web_folder_ended() {
    return folder.ended;
}

EMSCRIPTEN_KEEPALIVE const int32_t* web_folder_numbers() {
    return folder.numbers.data();
}

EMSCRIPTEN_KEEPALIVE int web_folder_number_count() {
    return static_cast<int>(folder.numbers.size());
}

EMSCRIPTEN_KEEPALIVE const char* web_folder_texts() {
    return folder.texts.data();
}

EMSCRIPTEN_KEEPALIVE int web_folder_texts_length() {
    return static_cast<int>(folder.texts.size());
}

// The last scan's lines with a match and its matches, kept or not: [lines, matches].
EMSCRIPTEN_KEEPALIVE const int32_t* web_folder_counts() {
    static int32_t counts[2];
    counts[0] = folder.lines;
    counts[1] = folder.matches;
    return counts;
}

} // extern "C"
