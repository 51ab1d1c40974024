// draw_line on arbitrary bytes at arbitrary offsets into a small raster. The raster starts in a
// colour the renderer never writes; afterwards every pixel is either untouched or black ink, and
// ink lies only in the line's own band of 19 rows, right of its x and within the columns its
// bytes can reach. AddressSanitizer catches a write past the raster's pixels.
//
// Input: a scale byte, x and y as 16-bit signed numbers (little-endian), then the line's bytes.
// The scale shifts x (low nibble) and y (high nibble) left by up to 11 bits, so offsets range
// up to 2^26 either way, inside the coordinates GDI itself accepts.
#include "fuzz_support.h"
#include "render/line_renderer.h"
#include "render/software_raster.h"

#include <cstdlib>

namespace {

constexpr int32_t RASTER_WIDTH = 44; // not a whole number of cells
constexpr int32_t RASTER_HEIGHT = 41;
constexpr uint32_t UNTOUCHED = 0x00A5A5A5;

// Nine fonts whose every glyph row has ink at both edges; font 9 missing, so it draws blank.
const GlyphSurfaces& test_surfaces() {
    static GlyphSurfaces surfaces = [] {
        FontSet fonts{};
        for (int n = 0; n < FONT_COUNT - 1; ++n) {
            auto* glyphs = static_cast<unsigned char*>(std::malloc(FONT_BYTES));
            for (size_t r = 0; r < FONT_BYTES; ++r)
                glyphs[r] = static_cast<unsigned char>((r * 37 + n * 11) | 0x81);
            fonts.fonts[n].glyphs = glyphs;
        }
        Raster raster = make_raster(1, 1, COLOUR_WHITE);
        GlyphSurfaces made{};
        make_glyph_surfaces(&made, fonts);
        free_fonts(&fonts);
        return made;
    }();
    return surfaces;
}

int32_t scaled(uint8_t low, uint8_t high, int shift) {
    int32_t value = static_cast<int16_t>(static_cast<uint16_t>(low | high << 8));
    return value * (int32_t(1) << (shift > 11 ? 11 : shift));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) return 0;
    const int32_t x = scaled(data[1], data[2], data[0] & 15);
    const int32_t y = scaled(data[3], data[4], data[0] >> 4);
    const unsigned char* bytes = data + 5;
    const size_t length = size - 5;

    Raster raster = make_raster(RASTER_WIDTH, RASTER_HEIGHT, UNTOUCHED);
    DrawTarget target = raster_target(raster);
    draw_line(target, test_surfaces(), x, y, bytes, length);

    // A tab advances at most 8 columns, any other byte at most 1.
    const int64_t reach = int64_t(x) + int64_t(CELL_WIDTH) * 8 * static_cast<int64_t>(length);
    fuzz_check(raster.pixels.size() == size_t(RASTER_WIDTH) * RASTER_HEIGHT, "raster resized");
    for (int32_t py = 0; py < RASTER_HEIGHT; ++py) {
        for (int32_t px = 0; px < RASTER_WIDTH; ++px) {
            uint32_t colour = raster.pixels[size_t(py) * RASTER_WIDTH + px];
            if (colour == UNTOUCHED) continue;
            fuzz_check(colour == COLOUR_BLACK, "a colour other than ink was written");
            fuzz_check(py >= y && py < int64_t(y) + LINE_HEIGHT, "ink outside the line's rows");
            fuzz_check(px >= x && px < reach, "ink outside the line's columns");
        }
    }
    return 0;
}
