// The print arithmetic and the pagination on any printer size and resolution, margins and screen
// metrics: no division by zero or overflow, a layout that is either unprintable (all zero) or
// has a page of at least one pixel and one line, and wherever 32-bit arithmetic suffices the
// very figures the plain formulas give. Small pages are also drawn, footer and all.
#include "fuzz_support.h"
#include "render/line_renderer.h"
#include "render/software_raster.h"
#include "page/print_layout.h"
#include "page/print_page.h"
#include "document/document_loader.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <optional>

namespace {

// The formulas in 32-bit integers, or nothing where a step would overflow.
struct Checked {
    bool overflow = false;
    int32_t mul(int32_t a, int32_t b) {
        int32_t r = 0;
        overflow = overflow || __builtin_mul_overflow(a, b, &r);
        return r;
    }
    int32_t add(int32_t a, int32_t b) {
        int32_t r = 0;
        overflow = overflow || __builtin_add_overflow(a, b, &r);
        return r;
    }
    int32_t sub(int32_t a, int32_t b) {
        int32_t r = 0;
        overflow = overflow || __builtin_sub_overflow(a, b, &r);
        return r;
    }
};

std::optional<PrintLayout> model_layout(const PrinterMetrics& p, const PageMargins& m,
                                        int32_t ppmm_x, int32_t ppmm_y) {
    PrintLayout none{};
    if (p.size_x_mm <= 0 || p.size_y_mm <= 0 || p.res_x <= 0 || p.res_y <= 0) return none;
    Checked c;
    PrintLayout l{};
    l.kx = p.res_x / p.size_x_mm;
    l.ky = p.res_y / p.size_y_mm;
    l.dest.x = c.mul(l.kx, m.left) / 100;
    l.dest.y = c.mul(l.ky, m.top) / 100;
    l.dest.width = c.sub(p.res_x, c.mul(l.kx, c.add(m.left, m.right)) / 100);
    l.dest.height = c.sub(p.res_y, c.mul(l.ky, c.add(m.top, m.bottom)) / 100);
    const int32_t span_x = c.sub(l.dest.width, l.dest.x);
    const int32_t span_y = c.sub(l.dest.height, l.dest.y);
    if (c.overflow) return std::nullopt;
    if (l.dest.width <= 0 || l.dest.height <= 0) return none;
    l.ax = span_x / p.size_x_mm;
    l.ay = span_y / p.size_y_mm;
    l.sx = ppmm_x > 0 && l.ax / ppmm_x >= 1 ? l.ax / ppmm_x : 1;
    l.sy = ppmm_y > 0 && l.ay / ppmm_y >= 1 ? l.ay / ppmm_y : 1;
    l.width = span_x / l.sx;
    l.height = span_y / l.sy;
    if (l.width <= 0 || l.height <= 0) return none;
    l.printable = true;
    l.lines_per_page = lines_per_page(l.height);
    return l;
}

bool same_layout(const PrintLayout& a, const PrintLayout& b) {
    return a.printable == b.printable && a.kx == b.kx && a.ky == b.ky && a.dest.x == b.dest.x &&
           a.dest.y == b.dest.y && a.dest.width == b.dest.width && a.dest.height == b.dest.height &&
           a.ax == b.ax && a.ay == b.ay && a.sx == b.sx && a.sy == b.sy && a.width == b.width &&
           a.height == b.height && a.lines_per_page == b.lines_per_page;
}

int32_t pick(FuzzedDataProvider& data) {
    // Mostly the sizes printers and dialogs give, sometimes anything at all.
    return data.ConsumeBool() ? data.ConsumeIntegral<int32_t>()
                              : data.ConsumeIntegralInRange<int32_t>(-100, 20000);
}

// A document of 40 short lines and the glyph surfaces to draw it with, made once.
struct PageFixture {
    LineList list{nullptr};
    GlyphSurfaces glyphs{};
};

const PageFixture& page_fixture() {
    static PageFixture fixture = [] {
        PageFixture made;
        std::string text;
        for (int i = 0; i < 40; ++i)
            text += "line " + std::to_string(i) + "\n";
        std::string path = write_fuzz_file(
            "print.txt", reinterpret_cast<const uint8_t*>(text.data()), text.size());
        load_document(&made.list, path.c_str());
        FontSet fonts{};
        for (FontEntry& font : fonts.fonts)
            font.glyphs = static_cast<unsigned char*>(std::calloc(FONT_BYTES, 1));
        Raster raster = make_raster(1, 1, COLOUR_WHITE);
        make_glyph_surfaces(&made.glyphs, fonts);
        free_fonts(&fonts);
        return made;
    }();
    return fixture;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    FuzzedDataProvider data(bytes, size);
    PrinterMetrics printer{pick(data), pick(data), pick(data), pick(data)};
    PageMargins margins{pick(data), pick(data), pick(data), pick(data)};
    const int32_t ppmm_x = pick(data), ppmm_y = pick(data);
    const int32_t line_count = pick(data);

    const PrintLayout layout = compute_print_layout(printer, margins, ppmm_x, ppmm_y);
    if (!layout.printable) {
        fuzz_check(same_layout(layout, PrintLayout{}), "an unprintable layout with figures");
    } else {
        fuzz_check(layout.width >= 1 && layout.height >= 1, "an empty page bitmap");
        fuzz_check(layout.sx >= 1 && layout.sy >= 1, "a scale factor below 1");
        fuzz_check(layout.dest.width > 0 && layout.dest.height > 0, "an empty destination");
        fuzz_check(layout.lines_per_page == lines_per_page(layout.height), "wrong lines a page");
    }
    const std::optional<PrintLayout> model = model_layout(printer, margins, ppmm_x, ppmm_y);
    if (model) fuzz_check(same_layout(layout, *model), "differs from the 32-bit formulas");

    // Lines a page: the largest n whose lines end above the footer's band, 19 n <= H - 19,
    // at least 1.
    const int32_t height = pick(data);
    const int64_t n = lines_per_page(height);
    fuzz_check(n >= 1, "no line a page");
    if (height >= 2 * LINE_HEIGHT)
        fuzz_check(LINE_HEIGHT * n <= int64_t{height} - LINE_HEIGHT &&
                       int64_t{height} - LINE_HEIGHT < LINE_HEIGHT * (n + 1),
                   "not the most lines above the footer");
    else
        fuzz_check(n == 1, "a page too low for a line and its footer takes more than one");

    // Pages: every line on one, none empty.
    const int32_t per_page = pick(data);
    const int64_t pages = page_count(line_count, per_page);
    const int64_t taken = per_page < 1 ? 1 : per_page;
    if (line_count <= 0)
        fuzz_check(pages == 0, "pages for no lines");
    else
        fuzz_check((pages - 1) * taken < line_count && line_count <= pages * taken,
                   "wrong page count");

    // A small page drawn: it takes its lines and no more, and the footer lands wherever the
    // width puts it (clipped by the raster).
    if (layout.printable && int64_t(layout.width) * layout.height <= 200000) {
        const PageFixture& fixture = page_fixture();
        Raster raster = make_raster(layout.width, layout.height, COLOUR_WHITE);
        const LineNode* next =
            draw_print_page(raster_target(raster), fixture.glyphs, fixture.list.head, layout.width,
                            layout.height, layout.lines_per_page, 1, pick(data));
        fuzz_check(next == (layout.lines_per_page < 40
                                ? line_at(&fixture.list, layout.lines_per_page)
                                : nullptr),
                   "a page took the wrong lines");
    }
    return 0;
}
