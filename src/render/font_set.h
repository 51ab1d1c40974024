// The ten bitmap fonts: 256 glyphs of 8 x 19 pixels each, one file per font.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int FONT_COUNT = 10;
constexpr int GLYPH_COUNT = 256;
constexpr int GLYPH_ROWS = 19;
constexpr size_t FONT_BYTES = GLYPH_COUNT * GLYPH_ROWS; // 4864
constexpr size_t FONT_PATH_SIZE = 260;

// "font0.fnt" ... "font9.fnt", by font number.
extern const char* const FONT_FILE_NAMES[FONT_COUNT];

struct FontEntry {
    const char* file_name; // "font0.fnt" ... "font9.fnt"
    // FONT_BYTES bytes: byte 19*g + r is row r of glyph g, most significant bit leftmost,
    // a set bit is ink. Null when the file did not open.
    unsigned char* glyphs;
};

struct FontSet {
    FontEntry fonts[FONT_COUNT];
};

// "<directory of executable_path>\FONTS\fontN.fnt", the directory being everything before the
// last backslash (empty without one). False when it does not fit FONT_PATH_SIZE bytes.
bool font_file_path(char* path, const char* executable_path, int n);

// Reads one font file; rows the file does not supply stay blank, bytes past FONT_BYTES are
// ignored. A file that does not open leaves glyphs null.
void load_font(FontEntry* font, const char* path);

// Loads all ten fonts from the FONTS directory beside the executable.
void load_fonts(FontSet* fonts, const char* executable_path);

void free_fonts(FontSet* fonts);
