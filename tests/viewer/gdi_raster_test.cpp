// The renderer through GDI and through our software raster gives the same pixels: the screen
// is drawn by one and the tests' expected pictures by the other. GDI here is set up as the
// repaint sets it up: a memory context holding a bitmap compatible with the screen, and the
// fonts' memory contexts made for it.
#include "window_harness.h"

#include "render/line_renderer.h"
#include "support/test_font.h"
#include "viewer/gdi_target.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Draws each picture twice, once into a GDI memory page and once into a software raster, and
// expects no differing pixel. The cases are plain data from pictures(), and draw_picture turns a
// case into the same renderer calls for both sides, so only the target beneath them differs. Each
// test fills a FontSet, passes it through expect_gdi_matches_raster and frees it afterwards.
struct Draw {
    int32_t x, y;
    std::string bytes;
};

struct Picture {
    const char* name;
    int32_t width, height;
    uint32_t background;
    std::vector<Draw> draws; // in order, later ink over earlier
};

void draw_picture(const DrawTarget& target, const GlyphSurfaces& glyphs, const Picture& p) {
    // The whole picture is filled first, so that whatever a fresh page or raster held cannot show
    // up as a difference.
    target_fill(target, 0, 0, p.width, p.height, p.background);
    for (const Draw& d : p.draws)
        draw_line(target, glyphs, d.x, d.y, reinterpret_cast<const unsigned char*>(d.bytes.data()),
                  d.bytes.size());
}

Raster draw_on_raster(const FontSet& fonts, const Picture& p) {
    return raster_picture(fonts, p.width, p.height, 0,
                          [&](const DrawTarget& target, const GlyphSurfaces& glyphs) {
                              draw_picture(target, glyphs, p);
                          });
}

Raster draw_with_gdi(const FontSet& fonts, const Picture& p) {
    HDC screen = GetDC(nullptr);
    OffscreenPage page = make_offscreen_page(screen, p.width, p.height);
    GlyphSurfaces glyphs{};
    make_glyph_surfaces(&glyphs, fonts);
    GdiTarget target{};
    make_gdi_target(&target, page.dc, glyphs);
    draw_picture(gdi_draw_target(target), glyphs, p);
    release_gdi_target(&target);
    release_glyph_surfaces(&glyphs);
    // The pixels live in the page's bitmap, so they are read before the page is released; the
    // target and the glyph surfaces were needed only while drawing.
    Raster raster = read_dc_pixels(page.dc, 0, 0, p.width, p.height);
    release_offscreen_page(&page);
    ReleaseDC(nullptr, screen);
    return raster;
}

// Every byte but the tab and the escape, 32 a line, in each of the ten fonts, the odd fonts
// underlined.
Picture every_glyph_of_every_font() {
    // 32 glyphs of 8 pixels make the width of 256; ten fonts of eight lines, 19 pixels each, make
    // the height of 1520.
    Picture p{"every glyph of every font", 32 * 8, 80 * 19, 0xFFFFFF, {}};
    for (int font = 0; font < 10; ++font) {
        for (int line = 0; line < 8; ++line) {
            // Font 3 starts its lines with the bytes FF '3' FF '_', font 4 with FF '4' alone.
            std::string bytes = "\xFF" + std::to_string(font) + (font % 2 ? "\xFF_" : "");
            for (int b = 32 * line; b < 32 * line + 32; ++b)
                bytes += b == '\t' || b == 0xFF ? ' ' : static_cast<char>(b);
            p.draws.push_back({0, 19 * (8 * font + line), bytes});
        }
    }
    return p;
}

std::vector<Picture> pictures() {
    const uint32_t white = 0xFFFFFF, window = GetSysColor(COLOR_WINDOW), tinted = 0x336699;
    // Literals are split after some FF bytes because a hex escape takes in every hex digit that
    // follows it: "\xFF" "5WWW" is one byte and then the text. The string with a zero byte needs
    // its length given, or it would end there.
    return {
        {"plain text and CP866 Cyrillic",
         240,
         19,
         window,
         {{0, 0, "Hello, \x8F\xE0\xA8\xA2\xA5\xE2 \x8C\xA8\xE0!"}}}, // Привет Мир
        {"every markup code",
         400,
         19,
         white,
         {{0, 0,
           "\xFF"
           "0a\xFF"
           "1b\xFF"
           "2c\xFF"
           "3d\xFF"
           "4e\xFF"
           "5f\xFF"
           "6g\xFF"
           "7h\xFF"
           "8i\xFF"
           "9j\xFF_u\xFF.n\xFF/x\xFF\xE8y\xFF\xFFz\xFF"}}},
        {"tabs, underlined across them", 400, 19, white, {{0, 0, "\xFF_a\tb\t\tc\xFF.\td"}}},
        {"glyph 255 plain and underlined", 80, 19, white, {{0, 0, "x\xFF\xFFy\xFF_\xFF\xFF"}}},
        {"control bytes are glyphs", 80, 19, white, {{0, 0, std::string("\x01\x0D\x1A\x00", 4)}}},
        {"ink over ink: the union stays",
         120,
         38,
         tinted,
         {{0, 0, "ABCDEFGH"},
          {0, 0, "abcdefgh"},
          {3, 9, "\xFF_XYZ"},
          {4, 19,
           "\xFF"
           "5WWW"}}},
        {"on a coloured background AND keeps the colour",
         80,
         19,
         tinted,
         {{0, 0,
           "\xFF_M\xFF"
           "7n\xFF\xFF"}}},
        {"clipped at negative x and y",
         64,
         38,
         white,
         {{-5, -7, "\xFF_clip"},
          {-12, 10,
           "\xFF"
           "3left"},
          {5, -18, "top"}}},
        {"clipped past the right and bottom edges",
         61,
         40,
         white,
         {{52, 0, "\xFF_edge"},
          {0, 30, "\xFF_bottom"},
          {57, 35,
           "\xFF"
           "9corner"}}},
        {"entirely outside",
         40,
         19,
         white,
         {{-80, 0, "gone"}, {48, 0, "gone"}, {0, -19, "gone"}, {0, 19, "\xFF_gone"}}},
        every_glyph_of_every_font(),
    };
}

void expect_gdi_matches_raster(const FontSet& fonts, const char* font_name) {
    // EXPECT lets the remaining pictures run after a mismatch.
    for (const Picture& p : pictures())
        EXPECT_EQ(first_difference(draw_with_gdi(fonts, p), draw_on_raster(fonts, p)), "")
            << font_name << ": " << p.name;
}

TEST(GdiAgainstRaster, SamePixelsWithTheTestFont) {
    FontSet fonts{};
    make_test_fonts(&fonts);
    expect_gdi_matches_raster(fonts, "test font");
    free_fonts(&fonts);
}

TEST(GdiAgainstRaster, SamePixelsWithTheProgramsFonts) {
    char executable[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, executable, sizeof executable);
    FontSet fonts{};
    load_fonts(&fonts, executable);
    int loaded = 0;
    for (const FontEntry& font : fonts.fonts)
        loaded += font.glyphs != nullptr;
    // Both sides draw from the same FontSet, so a font missing from it could still compare equal;
    // the count shows that all of them were really loaded.
    EXPECT_EQ(loaded, FONT_COUNT) << "the fonts in FONTS beside " << executable;
    expect_gdi_matches_raster(fonts, "FONTS");
    free_fonts(&fonts);
}

} // namespace
