// The page's search of a folder of documents: the search core's scan of each file's bytes, by
// the same rules as the page's own find (the same preparation of the text, case-blind unless
// asked, the text a reader sees). The page reads a file from the folder a piece at a time and
// writes each piece into this module's memory, where it is scanned (piece_scan.h), so that a
// large file is searched in slices and never held whole. Each line with a match comes back as
// numbers, with its visible text in UTF-8 beside them, for the page's list of results; the
// lines past the list's room are only counted.
#include "search/visible_text.h"
#include "web/document_find.h"
#include "web/piece_scan.h"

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

struct FolderSearch {
    std::string text; // the text to find, UTF-8, as the page writes it
    DocumentFind find;
    PieceScan file; // the file being read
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
        static_cast<int32_t>(matched.line.number), matched.line.view_line,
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
    start_piece_scan(&folder.file);
}

// Room for the file's next piece of size bytes (kept from file to file and grown only, so that
// it is not cleared for every file).
EMSCRIPTEN_KEEPALIVE unsigned char* web_folder_room(double size) {
    return piece_scan_room(&folder.file, static_cast<size_t>(size));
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
    if (folder.find.can_match)
        scan_piece(&folder.file, folder.find.searcher, &folder.scratch, static_cast<size_t>(size),
                   last != 0, keep_line, nullptr);
    return room - folder.room;
}

// Whether the file's text has ended, so that the rest of it need not be read.
EMSCRIPTEN_KEEPALIVE int web_folder_ended() {
    return folder.file.ended;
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
