// load_font on files of any length: the glyphs are the file's first 4864 bytes and zeros after
// them. And the font path on any executable path: the FONTS directory beside it, or nothing when
// the result would not fit the 260-byte path buffer.
#include "fuzz_support.h"
#include "render/font_set.h"

#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string path = write_fuzz_file("font.fnt", data, size);
    FontSet fonts{};
    load_font(&fonts.fonts[0], path.c_str());
    fuzz_check(fonts.fonts[0].glyphs != nullptr, "a readable file counted as missing");
    for (size_t i = 0; i < FONT_BYTES; ++i)
        fuzz_check(fonts.fonts[0].glyphs[i] == (i < size ? data[i] : 0), "glyph byte differs");
    free_fonts(&fonts);
    fuzz_check(fonts.fonts[0].glyphs == nullptr, "glyphs kept after free_fonts");

    // The same bytes, up to a NUL, as the executable's path.
    std::string executable(reinterpret_cast<const char*>(data),
                           strnlen(reinterpret_cast<const char*>(data), size));
    const int n = static_cast<int>(size % FONT_COUNT);
    size_t cut = executable.rfind('\\');
    std::string expected = executable.substr(0, cut == std::string::npos ? 0 : cut) +
                           "\\FONTS\\font" + std::to_string(n) + ".fnt";
    char font_path[FONT_PATH_SIZE];
    bool fits = font_file_path(font_path, executable.c_str(), n);
    fuzz_check(fits == (expected.size() < FONT_PATH_SIZE), "wrong verdict on the path's length");
    fuzz_check(expected.size() < FONT_PATH_SIZE ? expected == font_path : font_path[0] == '\0',
               "wrong font path");
    return 0;
}
