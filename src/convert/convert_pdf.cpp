// pdf: the printed pages as vector pages on cairo's PDF surface. A drawing target for cairo
// turns each glyph cell into a glyph of one of ten user fonts, whose glyphs are the bitmap's ink
// as little squares, shown together with its Unicode text (so the PDF can be searched and
// copied from); fills and lines become rectangles. The page sits where printing stretches the
// page bitmap: on the area inside the margins.
#include "convert/convert_format.h"

#include "render/cp866_unicode.h"
#include "render/glyph_surfaces.h"
#include "render/line_renderer.h"
#include "viewer/print_page.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// Page pixels an em: ten, so that a pixel is 0.1 em, which the PDF's glyph procedures write
// exactly, and readers see a font of about the line's size, monospaced at 0.8 em.
constexpr double EM = 10.0;
// The glyph origin's row in the cell: text sits on a baseline the way readers expect it.
constexpr int32_t BASELINE_ROW = 15;

const cairo_user_data_key_t FONT_GLYPHS_KEY{};

cairo_status_t init_font(cairo_scaled_font_t*, cairo_t*, cairo_font_extents_t* extents) {
    extents->ascent = BASELINE_ROW / EM;
    extents->descent = (LINE_HEIGHT - BASELINE_ROW) / EM;
    // cairo pads its estimate of where text lands (and clips the text it writes to that
    // estimate) by the larger of height and max_x_advance, so height must be the cell's whole
    // height: a shorter one cuts off the tops of the glyphs.
    extents->height = LINE_HEIGHT / EM;
    extents->max_x_advance = CELL_WIDTH / EM;
    extents->max_y_advance = 0.0;
    return CAIRO_STATUS_SUCCESS;
}

// A glyph id is the glyph number and the part of its cell that is on the page: columns
// [left, right) and rows [top, bottom). Cells cut by the page's edge are glyphs of their own
// with only that part drawn, so the page needs no clip (cairo writes clips of text only to
// about a point, which would cut into the glyphs).
struct CellPart {
    int32_t left, right, top, bottom;
};

unsigned long glyph_id(unsigned char glyph, const CellPart& part) {
    return glyph +
           GLYPH_COUNT * static_cast<unsigned long>(
                             part.left + 9 * (part.right + 9 * (part.top + 20 * part.bottom)));
}

CellPart part_of(unsigned long id) {
    unsigned long rest = id / GLYPH_COUNT;
    CellPart part;
    part.left = static_cast<int32_t>(rest % 9);
    part.right = static_cast<int32_t>(rest / 9 % 9);
    part.top = static_cast<int32_t>(rest / 81 % 20);
    part.bottom = static_cast<int32_t>(rest / 1620);
    return part;
}

// A glyph of the bitmap as rectangles of whole pixels covering exactly its ink: each run of
// ink in a row, carried down over the rows below that repeat it.
cairo_status_t render_glyph(cairo_scaled_font_t* scaled_font, unsigned long id, cairo_t* cr,
                            cairo_text_extents_t* extents) {
    const auto* font = static_cast<const unsigned char*>(cairo_font_face_get_user_data(
        cairo_scaled_font_get_font_face(scaled_font), &FONT_GLYPHS_KEY));
    extents->x_advance = CELL_WIDTH / EM;
    if (!font) return CAIRO_STATUS_SUCCESS;
    const unsigned char* glyph = font + GLYPH_ROWS * (id % GLYPH_COUNT);
    CellPart part = part_of(id);
    unsigned visible = (0xFFu >> part.left) & ~(0xFFu >> part.right);
    unsigned rows[GLYPH_ROWS] = {};
    for (int32_t r = part.top; r < part.bottom && r < GLYPH_ROWS; ++r)
        rows[r] = glyph[r] & visible;
    unsigned done[GLYPH_ROWS] = {}; // the ink of each row already covered
    cairo_scale(cr, 1.0 / EM, 1.0 / EM);
    for (int32_t r = 0; r < GLYPH_ROWS; ++r) {
        unsigned row = rows[r] & ~done[r];
        for (int32_t x = 0; x < CELL_WIDTH;) {
            if (!(row & (0x80u >> x))) {
                ++x;
                continue;
            }
            int32_t from = x;
            while (x < CELL_WIDTH && (row & (0x80u >> x)))
                ++x;
            unsigned run = (0xFFu >> from) & ~(0xFFu >> x);
            // Only where the row below has exactly this run, bounded on both sides.
            unsigned edges = (from > 0 ? 0x80u >> (from - 1) : 0u) | (x < 8 ? 0x80u >> x : 0u);
            int32_t bottom = r + 1;
            while (bottom < GLYPH_ROWS && (rows[bottom] & run) == run && !(rows[bottom] & edges)) {
                done[bottom] |= run;
                ++bottom;
            }
            cairo_rectangle(cr, from, r - BASELINE_ROW, x - from, bottom - r);
        }
    }
    cairo_fill(cr);
    return CAIRO_STATUS_SUCCESS;
}

// The glyphs waiting to be shown: consecutive cells of one font, with their text.
struct PendingText {
    int font;
    std::vector<cairo_glyph_t> glyphs;
    std::vector<cairo_text_cluster_t> clusters;
    std::string utf8;
};

struct PdfPage {
    cairo_t* cr;
    cairo_font_face_t* faces[FONT_COUNT];
    int32_t width; // the page bitmap's W x H, the user space of the page
    int32_t height;
    PendingText text;
    // Metrics not hinted: hinting would round the glyphs' advances to whole points.
    cairo_font_options_t* font_options;
};

void append_utf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void show_pending(PdfPage& page) {
    PendingText& text = page.text;
    if (text.glyphs.empty()) return;
    cairo_set_font_face(page.cr, page.faces[text.font]);
    cairo_set_font_size(page.cr, EM);
    cairo_set_font_options(page.cr, page.font_options);
    cairo_show_text_glyphs(page.cr, text.utf8.data(), static_cast<int>(text.utf8.size()),
                           text.glyphs.data(), static_cast<int>(text.glyphs.size()),
                           text.clusters.data(), static_cast<int>(text.clusters.size()),
                           cairo_text_cluster_flags_t(0));
    text.glyphs.clear();
    text.clusters.clear();
    text.utf8.clear();
}

void fill_pdf(void* context, int32_t left, int32_t top, int32_t right, int32_t bottom,
              uint32_t colour) {
    PdfPage& page = *static_cast<PdfPage*>(context);
    // A fill covers what was drawn before it: the glyphs waiting go first.
    show_pending(page);
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, page.width);
    bottom = std::min(bottom, page.height);
    if (left >= right || top >= bottom) return;
    cairo_set_source_rgb(page.cr, (colour & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0,
                         ((colour >> 16) & 0xFF) / 255.0);
    cairo_rectangle(page.cr, left, top, right - left, bottom - top);
    cairo_fill(page.cr);
    cairo_set_source_rgb(page.cr, 0, 0, 0);
}

// Ink is black and AND only adds black, so glyphs may wait and go out together.
void and_cell_pdf(void* context, int font, unsigned char glyph, const unsigned char*, int32_t x,
                  int32_t y) {
    PdfPage& page = *static_cast<PdfPage*>(context);
    // A cell wholly off the page shows nothing on paper, nor in the text.
    CellPart part{std::max(0, -x), std::min(CELL_WIDTH, page.width - x), std::max(0, -y),
                  std::min(LINE_HEIGHT, page.height - y)};
    if (part.left >= part.right || part.top >= part.bottom) return;
    PendingText& text = page.text;
    if (!text.glyphs.empty() && text.font != font) show_pending(page);
    text.font = font;
    text.glyphs.push_back(
        cairo_glyph_t{glyph_id(glyph, part), double(x), double(y + BASELINE_ROW)});
    size_t before = text.utf8.size();
    uint32_t c = CP866_UNICODE[glyph];
    append_utf8(text.utf8, c == 0 ? ' ' : c);
    text.clusters.push_back(cairo_text_cluster_t{static_cast<int>(text.utf8.size() - before), 1});
}

void line_pdf(void* context, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    PdfPage& page = *static_cast<PdfPage*>(context);
    // The pixels the raster's line takes: the end point left out, whichever way it runs, and
    // only those on the page.
    int32_t left = x0, top = y0, right = x0 + 1, bottom = y0 + 1;
    if (y0 == y1) {
        left = x0 <= x1 ? x0 : x1 + 1;
        right = x0 <= x1 ? x1 : x0 + 1;
    } else if (x0 == x1) {
        top = y0 <= y1 ? y0 : y1 + 1;
        bottom = y0 <= y1 ? y1 : y0 + 1;
    } else {
        return;
    }
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, page.width);
    bottom = std::min(bottom, page.height);
    if (left >= right || top >= bottom) return;
    cairo_rectangle(page.cr, left, top, right - left, bottom - top);
    cairo_fill(page.cr);
}

cairo_status_t write_to_file(void* closure, const unsigned char* data, unsigned int length) {
    return std::fwrite(data, 1, length, static_cast<FILE*>(closure)) == length
               ? CAIRO_STATUS_SUCCESS
               : CAIRO_STATUS_WRITE_ERROR;
}

} // namespace

std::string convert_pdf(const ConvertSource& source, const ConvertOptions& options,
                        OutputFiles* outputs) {
    PrintLayout layout = converter_layout(options);
    if (!layout.printable) return "the margins leave no room on the paper";
    std::string error;
    FILE* file = open_output(outputs, 0, &error);
    if (!file) return error;

    double point = 72.0 / options.dpi; // one printer pixel
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(
        write_to_file, file, options.paper_width_mm * 72.0 / 2540.0,
        options.paper_height_mm * 72.0 / 2540.0);
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, source.title.c_str());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR,
                                   "pisarel-convert " PISAREL_VERSION);

    PdfPage page{};
    page.width = layout.width;
    page.height = layout.height;
    for (int n = 0; n < FONT_COUNT; ++n) {
        page.faces[n] = cairo_user_font_face_create();
        cairo_user_font_face_set_init_func(page.faces[n], init_font);
        cairo_user_font_face_set_render_glyph_func(page.faces[n], render_glyph);
        cairo_font_face_set_user_data(page.faces[n], &FONT_GLYPHS_KEY,
                                      source.fonts->fonts[n].glyphs, nullptr);
    }
    page.font_options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(page.font_options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(page.font_options, CAIRO_HINT_STYLE_NONE);
    DrawTarget target{&page, fill_pdf, and_cell_pdf, line_pdf};
    GlyphSurfaces glyphs{};
    make_glyph_surfaces(&glyphs, *source.fonts);

    int32_t total = page_count(count_lines(source.document), layout.lines_per_page);
    const LineNode* cursor = total > 0 ? source.document->head : nullptr;
    for (int32_t number = 1; cursor; ++number) {
        page.cr = cairo_create(surface);
        // The page bitmap's pixels stretched onto D, as StretchBlt puts them on paper.
        cairo_scale(page.cr, point, point);
        cairo_translate(page.cr, layout.dest.x, layout.dest.y);
        cairo_scale(page.cr, double(layout.dest.width) / layout.width,
                    double(layout.dest.height) / layout.height);
        cairo_set_source_rgb(page.cr, 0, 0, 0);
        cursor = draw_print_page(target, glyphs, cursor, layout.width, layout.height,
                                 layout.lines_per_page, number, total);
        show_pending(page);
        cairo_show_page(page.cr);
        cairo_destroy(page.cr);
    }
    release_glyph_surfaces(&glyphs);
    cairo_surface_finish(surface);
    cairo_status_t status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    for (cairo_font_face_t* face : page.faces)
        cairo_font_face_destroy(face);
    cairo_font_options_destroy(page.font_options);
    if (status == CAIRO_STATUS_WRITE_ERROR) return std::strerror(errno ? errno : EIO);
    if (status != CAIRO_STATUS_SUCCESS) return cairo_status_to_string(status);
    return "";
}
