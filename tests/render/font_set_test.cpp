// Where the fonts are looked for, and how short, long and missing font files read.
#include "render/font_set.h"
#include "render/glyph_surfaces.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// The directory is the executable's path up to its last backslash. A bare name has none, so
// nothing stands before \FONTS and the result starts with the backslash itself.
TEST(FontPath, IsTheFontsDirectoryBesideTheExecutable) {
    struct Case {
        const char* executable;
        int n;
        const char* path;
    } cases[] = {
        {"C:\\A\\B\\viewer.exe", 0, "C:\\A\\B\\FONTS\\font0.fnt"},
        {"C:\\A\\B\\viewer.exe", 9, "C:\\A\\B\\FONTS\\font9.fnt"},
        {"viewer.exe", 3, "\\FONTS\\font3.fnt"},
        {"C:\\viewer.exe", 1, "C:\\FONTS\\font1.fnt"},
    };
    for (const Case& c : cases) {
        char path[FONT_PATH_SIZE];
        ASSERT_TRUE(font_file_path(path, c.executable, c.n)) << c.executable;
        EXPECT_STREQ(path, c.path);
    }
}

TEST(FontPath, TooLongForThePathBufferCountsAsMissing) {
    // "\FONTS\font0.fnt" is 16 bytes: a 243-byte directory just fits 259 bytes, 244 does not.
    std::string fits = std::string(243, 'd') + "\\viewer.exe";
    std::string too_long = std::string(244, 'd') + "\\viewer.exe";
    char path[FONT_PATH_SIZE];
    EXPECT_TRUE(font_file_path(path, fits.c_str(), 0));
    EXPECT_EQ(std::string(path).size(), 259u);
    EXPECT_FALSE(font_file_path(path, too_long.c_str(), 0));
    // The buffer still held the 259-character path from the call above, so an empty string shows
    // that a refusal clears it.
    EXPECT_STREQ(path, "");
    // 100,011 bytes: a copy made before the length is checked would run far past the stack buffer.
    std::string huge = std::string(100000, 'd') + "\\viewer.exe";
    EXPECT_FALSE(font_file_path(path, huge.c_str(), 0));
}

// Byte i is i * 7 + 1 modulo 256. As 7 is odd, 256 bytes in a row hold each value once, so data
// read from a shifted offset does not match. Zero occurs too, first at i = 73 (512).
std::string font_bytes(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 7 + 1);
    return bytes;
}

TEST(FontFile, ReadsItsFirst4864BytesAndLeavesTheRestBlank) {
    for (size_t size :
         {size_t(0), size_t(4), size_t(4863), size_t(4864), size_t(4865), size_t(1000000)}) {
        std::string bytes = font_bytes(size);
        std::string path = write_temp_file("font.fnt", bytes);
        FontEntry font{"font0.fnt", nullptr};
        load_font(&font, path.c_str());
        // Even an empty file gets a glyph buffer; null is kept for a missing file.
        ASSERT_NE(font.glyphs, nullptr) << size;
        for (size_t i = 0; i < FONT_BYTES; ++i) {
            unsigned char expected = i < size ? static_cast<unsigned char>(bytes[i]) : 0;
            ASSERT_EQ(font.glyphs[i], expected) << "size " << size << " byte " << i;
        }
        // free_fonts takes a whole set, so the entry is put into a zeroed one. The pointer is
        // copied, not the bytes: font.glyphs dangles after the call.
        FontSet set{};
        set.fonts[0] = font;
        free_fonts(&set);
        EXPECT_EQ(set.fonts[0].glyphs, nullptr);
        std::remove(path.c_str());
    }
}

TEST(FontFile, MissingLeavesGlyphsNullAndItsSurfaceBlank) {
    FontSet fonts{};
    load_fonts(&fonts, "Z:\\no\\such\\place\\viewer.exe");
    for (const FontEntry& font : fonts.fonts)
        EXPECT_EQ(font.glyphs, nullptr);
    EXPECT_STREQ(fonts.fonts[7].file_name, "font7.fnt");

    GlyphSurfaces surfaces{};
    make_glyph_surfaces(&surfaces, fonts);
    for (const GlyphSurface& surface : surfaces.fonts)
        for (size_t r = 0; r < FONT_BYTES; ++r)
            ASSERT_EQ(surface.bits[2 * r], 0xFF);
    release_glyph_surfaces(&surfaces);
    for (const GlyphSurface& surface : surfaces.fonts)
        EXPECT_EQ(surface.bits, nullptr);
    free_fonts(&fonts);
}

TEST(GlyphSurface, RowsAreComplementedAndPaddedTo16Bits) {
    FontSet fonts{};
    auto* glyphs = static_cast<unsigned char*>(std::calloc(FONT_BYTES, 1));
    // Row 3 of glyph 65, at 19 bytes a glyph, is byte 1238. The surface has two bytes a row, so it
    // lands at byte 2476 as the complement 0x7E, and byte 2477 is padding.
    glyphs[19 * 65 + 3] = 0x81;
    fonts.fonts[0] = {"font0.fnt", glyphs};
    GlyphSurfaces surfaces{};
    make_glyph_surfaces(&surfaces, fonts);
    EXPECT_EQ(surfaces.fonts[0].bits[2 * (19 * 65 + 3)], 0x7E);
    EXPECT_EQ(surfaces.fonts[0].bits[2 * (19 * 65 + 3) + 1], 0xFF);
    EXPECT_EQ(surfaces.fonts[0].bits[0], 0xFF);
    release_glyph_surfaces(&surfaces);
    free_fonts(&fonts);
}

} // namespace
