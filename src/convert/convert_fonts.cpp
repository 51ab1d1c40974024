// The built-in fonts (FONTS/, compiled in by the build) and fonts read from a folder.
#include "convert/convert_fonts.h"

#include "convert/quoted_name.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Made by the build from FONTS/font0.fnt ... font9.fnt: FONT_BYTES bytes each.
extern const unsigned char BUILT_IN_FONTS[FONT_COUNT][FONT_BYTES];

namespace {

// Whether path opens, without waiting for a writer, as a regular file: a FIFO in its place
// would block the font's reader for good.
bool regular_file(const std::string& path) {
    int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return false;
    struct stat info;
    bool regular = fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode);
    close(descriptor);
    return regular;
}

} // namespace

Failure load_converter_fonts(FontSet* fonts, const std::string& folder) {
    for (int n = 0; n < FONT_COUNT; ++n) {
        FontEntry& font = fonts->fonts[n];
        font.file_name = FONT_FILE_NAMES[n];
        font.glyphs = nullptr;
        if (folder.empty()) {
            font.glyphs = static_cast<unsigned char*>(std::malloc(FONT_BYTES));
            if (!font.glyphs) return failed_for_memory();
            std::memcpy(font.glyphs, BUILT_IN_FONTS[n], FONT_BYTES);
            continue;
        }
        std::string path = folder + "/" + FONT_FILE_NAMES[n];
        if (regular_file(path)) load_font(&font, path.c_str());
        if (!font.glyphs) {
            free_fonts(fonts);
            return failed_at_path(quoted_name(path) + ": not a readable font file");
        }
    }
    return Failure{};
}
