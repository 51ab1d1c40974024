// The built-in fonts (FONTS/, compiled in by the build) and fonts read from a folder.
#include "convert/convert_fonts.h"

#include <cstdlib>
#include <cstring>

// Made by the build from FONTS/font0.fnt ... font9.fnt: FONT_BYTES bytes each.
extern const unsigned char BUILT_IN_FONTS[FONT_COUNT][FONT_BYTES];

std::string load_converter_fonts(FontSet* fonts, const std::string& folder) {
    for (int n = 0; n < FONT_COUNT; ++n) {
        FontEntry& font = fonts->fonts[n];
        font.file_name = FONT_FILE_NAMES[n];
        font.glyphs = nullptr;
        if (folder.empty()) {
            font.glyphs = static_cast<unsigned char*>(std::malloc(FONT_BYTES));
            if (!font.glyphs) return "out of memory";
            std::memcpy(font.glyphs, BUILT_IN_FONTS[n], FONT_BYTES);
            continue;
        }
        std::string path = folder + "/" + FONT_FILE_NAMES[n];
        load_font(&font, path.c_str());
        if (!font.glyphs) {
            free_fonts(fonts);
            return path + ": not a readable font file";
        }
    }
    return "";
}
