// The text a reader sees in a line: its characters after the markup walk, each with the byte
// of the line it comes from and the cell it takes, so that a match found in that text is
// reported and highlighted where it shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One CP866 byte per visible character: the glyphs of the line's runs in order, a tab as '\t'
// (one character that moves the column), 0xFF 0xFF as the character 255. Markup codes, and an
// escape as the line's last byte, leave nothing. offsets and columns have one entry more than
// chars: the line's length and the column after its last cell.
struct VisibleText {
    std::string chars;
    std::vector<uint32_t> offsets; // the line's byte where each character is (the first 0xFF
                                   // of a doubled escape)
    std::vector<int32_t> columns;  // the cell each character starts at
};

// Fills out (emptied first) with the visible text of the length bytes at line, a line as the
// document keeps it: without its line feed.
void visible_text(const unsigned char* line, size_t length, VisibleText* out);

// Only the characters, for a caller that needs no map (appended to out, not emptied).
void append_visible_chars(const unsigned char* line, size_t length, std::string* out);

// Whether the line holds a markup escape: a line without one is its own visible text, byte
// for byte, and its columns are its offsets but for tabs.
bool has_markup(const unsigned char* line, size_t length);

// The visible text in UTF-8, each character through the fonts' table; starts gets, for every
// character and once more at the end, where its UTF-8 form starts in utf8 (both emptied first).
void visible_utf8(const VisibleText& text, std::string* utf8, std::vector<uint32_t>* starts);

// The same for bytes that are already visible characters (a line without markup, or chars).
void cp866_to_utf8(const char* chars, size_t count, std::string* utf8);
