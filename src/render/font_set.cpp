// Font files: where they are looked for, and reading them into the FontSet.
#include "render/font_set.h"

#include "render/font_file_names.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

const char* const FONT_FILE_NAMES[FONT_COUNT] = {FONT_FILE_NAME_LIST};
// The build's list has one name for each font number, no more and no fewer.
constexpr const char* LISTED_FONT_FILES[] = {FONT_FILE_NAME_LIST};
static_assert(std::size(LISTED_FONT_FILES) == FONT_COUNT, "one font file name per font number");

bool font_file_path(char* path, const char* executable_path, int n) {
    const char* cut = std::strrchr(executable_path, '\\');
    size_t directory_length = cut ? static_cast<size_t>(cut - executable_path) : 0;
    int written =
        std::snprintf(path, FONT_PATH_SIZE, "%.*s\\FONTS\\%s", static_cast<int>(directory_length),
                      executable_path, FONT_FILE_NAMES[n]);
    if (written < 0 || static_cast<size_t>(written) >= FONT_PATH_SIZE) {
        // A path that would be cut short names another file: count the font as missing.
        path[0] = '\0';
        return false;
    }
    return true;
}

void load_font(FontEntry* font, const char* path) {
    FILE* file = std::fopen(path, "rb");
    if (!file) return;
    // Zero-filled, so rows a short file does not supply are blank.
    font->glyphs = static_cast<unsigned char*>(std::calloc(FONT_BYTES, 1));
    if (font->glyphs) {
        // How much was read does not matter: a short file's missing rows stay blank, and a
        // read error is asked of the stream below.
        size_t glyphs_read = std::fread(font->glyphs, GLYPH_ROWS, GLYPH_COUNT, file);
        static_cast<void>(glyphs_read);
    }
    if (std::ferror(file)) {
        // Something that opens but cannot be read, such as a directory (which only POSIX
        // lets fopen open): missing, as on Windows.
        std::free(font->glyphs);
        font->glyphs = nullptr;
    }
    std::fclose(file);
}

void load_fonts(FontSet* fonts, const char* executable_path) {
    for (int n = 0; n < FONT_COUNT; ++n) {
        fonts->fonts[n].file_name = FONT_FILE_NAMES[n];
        fonts->fonts[n].glyphs = nullptr;
        char path[FONT_PATH_SIZE];
        if (font_file_path(path, executable_path, n)) load_font(&fonts->fonts[n], path);
    }
}

void free_fonts(FontSet* fonts) {
    for (FontEntry& font : fonts->fonts) {
        std::free(font.glyphs);
        font.glyphs = nullptr;
    }
}
