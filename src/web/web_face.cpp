// The page's way into the core: what the page's script calls, with the state it keeps between
// calls. The script passes sizes and lines as numbers and reads pictures and text out of this
// module's memory at the addresses these calls return.
#include "document/block_readying.h"
#include "document/line_list.h"
#include "document/document_loader.h"
#include "document/load_feed.h"
#include "document/line_find.h"
#include "page/page_drawing.h"
#include "page/print_layout.h"
#include "page/print_page.h"
#include "page/view_model.h"
#include "page/virtual_printer.h"
#include "render/cp866_unicode.h"
#include "render/font_set.h"
#include "render/line_renderer.h"
#include "web/canvas_target.h"
#include "web/cell_text.h"

#include <emscripten/emscripten.h>
#include <emscripten/heap.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

// Made by the build from FONTS/font0.fnt ... font9.fnt: the page carries its fonts.
extern const unsigned char BUILT_IN_FONTS[FONT_COUNT][FONT_BYTES];

namespace {

// Everything the page keeps between calls.
struct WebViewer {
    FontSet fonts;
    // Built once: the fonts never change while the page lives, and every picture the page draws
    // is the same whether its surfaces are new or not.
    GlyphSurfaces glyphs;
    LineList document;
    LoadFeed* feed; // while a document loads
    size_t room;    // what the loader may take in the next read
    CanvasPixels picture;
    std::string text;
    std::string needle;
    std::string model; // the figures the script takes, as JSON
    PrinterMetrics printer;
    PrintLayout layout;
    int32_t page_total;
};

WebViewer viewer;

const unsigned char* pixels_of(const CanvasPixels& canvas) {
    return reinterpret_cast<const unsigned char*>(canvas.pixels.data());
}

// A few short finds over a small document with no match in it. V8 runs a function first in its
// baseline code and compiles it again, optimised, in the background once it has run a while; a
// call already running stays in the code it began in, and the find of a whole document is one
// call. Without these the user's first find ran the whole document in the baseline code, twice
// as long as every find after it (14-21 ms against 8-10 on the 100 MB benchmark document); with
// them the optimised find is there by the time a document has loaded.
void ready_find() {
    std::string text;
    for (int line = 0; line < 1500; ++line)
        text += std::string(99, '\xAE') + '\n'; // о
    LineList list{nullptr};
    load_document_bytes(&list, text.data(), text.size(), 0);
    const char absent[] = "\xEA\x9A\xE4"; // ъЪф
    for (int k = 0; k < 20; ++k)
        find_line(&list, 0, absent, sizeof absent - 1);
    free_lines(&list);
}

// Grows the module's memory once, before a large load, to a little more than the file (the
// storage takes 1.1 to 1.3 times the file; the rest grows as before, block by block).
// Growing memory that workers share changes its mapping under them; once is cheaper than a
// step for every block while they bring pages in.
void grow_memory_for(double size) {
    if (size < 4.0 * 1024 * 1024) return;
    double wanted = static_cast<double>(reinterpret_cast<uintptr_t>(sbrk(0))) + size * 1.05;
    if (wanted < 4.0 * 1024 * 1024 * 1024 - 65536 && wanted > emscripten_get_heap_size())
        emscripten_resize_heap(static_cast<size_t>(wanted));
}

// The view model's and the virtual printer's figures the script works with, as one JSON
// object: the script keeps no copy of them.
std::string model_json() {
    std::string json = "{";
    auto number = [&](const char* name, long long value) {
        if (json.size() > 1) json += ',';
        json += '"';
        json += name;
        json += "\":" + std::to_string(value);
    };
    number("line_height", LINE_HEIGHT);
    number("cell_width", CELL_WIDTH);
    number("load_complete", LOAD_COMPLETE);
    number("load_not_opened", LOAD_NOT_OPENED);
    number("load_stopped", LOAD_STOPPED);
    number("load_out_of_memory", LOAD_OUT_OF_MEMORY);
    number("progress_delay_ms", PROGRESS_DELAY_MS);
    number("thumb_least", THUMB_LEAST);
    number("default_margin", DEFAULT_MARGIN);
    number("least_margin", LEAST_MARGIN);
    number("screen_ppmm", SCREEN_PPMM);
    number("print_dpi", BROWSER_PRINT_DPI);
    json += ",\"moves\":{";
    const char* const moves[] = {"line_up", "line_down", "page_up", "page_down", "top", "bottom"};
    for (int move = SCROLL_LINE_UP; move <= SCROLL_BOTTOM; ++move)
        json += std::string(move ? "," : "") + "\"" + moves[move] + "\":" + std::to_string(move);
    json += "}";
    json += ",\"papers\":[";
    for (size_t i = 0; i < PAPER_COUNT; ++i) {
        const Paper& paper = PAPERS[i];
        if (i) json += ',';
        json += std::string("{\"name\":\"") + paper.name + "\",\"label\":\"" + paper.label +
                "\",\"width\":" + std::to_string(paper.size.width) +
                ",\"height\":" + std::to_string(paper.size.height) + "}";
    }
    return json + "]}";
}

} // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void web_start() {
    for (int n = 0; n < FONT_COUNT; ++n) {
        FontEntry& font = viewer.fonts.fonts[n];
        font.file_name = FONT_FILE_NAMES[n];
        font.glyphs = static_cast<unsigned char*>(std::malloc(FONT_BYTES));
        if (font.glyphs) std::memcpy(font.glyphs, BUILT_IN_FONTS[n], FONT_BYTES);
    }
    make_glyph_surfaces(&viewer.glyphs, viewer.fonts);
    viewer.model = model_json();
    ready_find();
}

EMSCRIPTEN_KEEPALIVE const char* web_model() {
    return viewer.model.c_str();
}

// The top line after a move (a ScrollMove) from top in a document of lines lines, visible of
// them on the screen.
EMSCRIPTEN_KEEPALIVE int web_scroll_target(int top, int lines, int visible, int move) {
    return scroll_target(ViewModel{top, 0, lines, visible}, static_cast<ScrollMove>(move));
}

EMSCRIPTEN_KEEPALIVE int web_clamp_top(double top, int lines) {
    return clamp_top(ViewModel{0, 0, lines, 0}, static_cast<int64_t>(top));
}

EMSCRIPTEN_KEEPALIVE int web_visible_lines(int height) {
    return visible_lines(height);
}

EMSCRIPTEN_KEEPALIVE int web_wheel_notch_lines(int delta) {
    return wheel_notch_lines(delta);
}

// Whole lines of the pixels gathered, at scale and ratio; what is left of them is
// web_drag_rest's.
EMSCRIPTEN_KEEPALIVE int web_drag_lines(double gathered, int scale, double ratio) {
    return drag_lines(gathered, shown_line_pixels(scale, ratio));
}

EMSCRIPTEN_KEEPALIVE double web_drag_rest(double gathered, int scale, double ratio) {
    double line = shown_line_pixels(scale, ratio);
    return gathered - drag_lines(gathered, line) * line;
}

// The thumb on a track of track pixels: its size and travel, and its offset at
// web_thumb_offset.
EMSCRIPTEN_KEEPALIVE int web_thumb_size(int top, int lines, int visible, int track) {
    return scroll_thumb(ViewModel{top, 0, lines, visible}, track).size;
}

EMSCRIPTEN_KEEPALIVE int web_thumb_travel(int top, int lines, int visible, int track) {
    return scroll_thumb(ViewModel{top, 0, lines, visible}, track).travel;
}

EMSCRIPTEN_KEEPALIVE double web_thumb_offset(int top, int lines, int visible, int track) {
    return scroll_thumb(ViewModel{top, 0, lines, visible}, track).offset;
}

EMSCRIPTEN_KEEPALIVE int web_thumb_drag_top(int top, int lines, double at, int travel) {
    return thumb_drag_top(ViewModel{top, 0, lines, 0}, at, travel);
}

// The most helper threads the next load may start: as many workers as the page has ready
// (face.js), none in the plain module.
EMSCRIPTEN_KEEPALIVE void web_set_load_helpers(int helpers) {
    set_block_readying_helpers(helpers);
}

// Releases the open document and starts loading another of size bytes; false when memory for
// the load cannot be had.
EMSCRIPTEN_KEEPALIVE int web_load_start(double size) {
    if (viewer.feed) finish_load_feed(viewer.feed, true);
    if (viewer.document.head) free_lines(&viewer.document);
    viewer.document.head = nullptr;
    grow_memory_for(size);
    viewer.feed = start_load_feed(&viewer.document, static_cast<uint64_t>(size));
    return viewer.feed != nullptr;
}

// Where the next slice of the file goes, or 0 once the loader wants no more; web_load_room
// then says how many bytes it may be.
EMSCRIPTEN_KEEPALIVE char* web_load_next() {
    return viewer.feed ? load_feed_room(viewer.feed, &viewer.room) : nullptr;
}

EMSCRIPTEN_KEEPALIVE int web_load_room() {
    return static_cast<int>(viewer.room);
}

// got bytes were written where web_load_next said; 0 is the end of the file.
EMSCRIPTEN_KEEPALIVE void web_load_took(int got) {
    if (viewer.feed) load_feed_took(viewer.feed, static_cast<size_t>(got));
}

// Ends the load, stopped or not: a LoadResult.
EMSCRIPTEN_KEEPALIVE int web_load_finish(int stopped) {
    if (!viewer.feed) return LOAD_NOT_OPENED;
    LoadResult result = finish_load_feed(viewer.feed, stopped != 0);
    viewer.feed = nullptr;
    return result;
}

EMSCRIPTEN_KEEPALIVE int web_line_count() {
    return count_lines(&viewer.document);
}

// The view as the window draws it, width x height at top, every pixel scale x scale device
// pixels: RGBA bytes, (width x scale) x (height x scale).
EMSCRIPTEN_KEEPALIVE const unsigned char* web_draw_view(int top, int width, int height, int scale) {
    reset_canvas_pixels(viewer.picture, width, height, scale, COLOUR_WHITE);
    draw_view(canvas_target(viewer.picture), viewer.glyphs, viewer.document, top, width, height);
    return pixels_of(viewer.picture);
}

// The share of the file read, in whole per cent, as the band shows it.
EMSCRIPTEN_KEEPALIVE int web_load_share(double bytes_read, double file_size) {
    return static_cast<int>(
        load_share(static_cast<uint64_t>(bytes_read), static_cast<uint64_t>(file_size)));
}

// The band that stands for the status while a document loads: width x 19, at scale.
EMSCRIPTEN_KEEPALIVE const unsigned char* web_draw_load_band(int share, int width, int scale) {
    reset_canvas_pixels(viewer.picture, width, LINE_HEIGHT, scale, COLOUR_WHITE);
    draw_load_band(canvas_target(viewer.picture), viewer.glyphs, static_cast<uint32_t>(share),
                   width);
    return pixels_of(viewer.picture);
}

// Room for a find text of length bytes, which the script writes in CP866.
EMSCRIPTEN_KEEPALIVE char* web_needle(int length) {
    viewer.needle.assign(static_cast<size_t>(length), '\0');
    return &viewer.needle[0];
}

// The top line a find-next from top moves the view to, or -1.
EMSCRIPTEN_KEEPALIVE int web_find_next(int top) {
    return find_next_top(&viewer.document, top, viewer.needle.data(), viewer.needle.size());
}

// The UTF-8 text from column first_column of line first_line to before column end_column of
// line last_line (end_column below 0: to that line's end), lines joined by line feeds. Its
// length is web_text_length's.
EMSCRIPTEN_KEEPALIVE const char* web_text(int first_line, int first_column, int last_line,
                                          int end_column) {
    viewer.text.clear();
    const LineNode* node = line_at(&viewer.document, first_line);
    for (int line = first_line; node && line <= last_line; ++line, node = node->next) {
        if (line > first_line) viewer.text += '\n';
        append_cells_text(viewer.text, reinterpret_cast<const unsigned char*>(node->text),
                          std::strlen(node->text), line == first_line ? first_column : 0,
                          line == last_line ? end_column : -1);
    }
    return viewer.text.c_str();
}

EMSCRIPTEN_KEEPALIVE int web_text_length() {
    return static_cast<int>(viewer.text.size());
}

// The print layout on paper number paper of the virtual printer at its resolution, the margins
// in hundredths of a millimetre, at the screen scale the window would have. Returns the page
// count; the layout's numbers are at web_print_layout_numbers.
EMSCRIPTEN_KEEPALIVE int web_print_layout(int paper, int left, int top, int right, int bottom) {
    if (paper < 0 || static_cast<size_t>(paper) >= PAPER_COUNT) paper = 0;
    viewer.printer = paper_printer(PAPERS[paper].size, BROWSER_PRINT_DPI);
    viewer.layout = compute_print_layout(viewer.printer, PageMargins{left, top, right, bottom},
                                         SCREEN_PPMM, SCREEN_PPMM);
    viewer.page_total =
        viewer.layout.printable ? page_count(web_line_count(), viewer.layout.lines_per_page) : 0;
    return viewer.page_total;
}

// D's x, y, width and height in printer pixels, W and H of the page bitmap, the printer's
// HORZRES and VERTRES, and the lines a page holds.
EMSCRIPTEN_KEEPALIVE const int32_t* web_print_layout_numbers() {
    static int32_t numbers[9];
    const PrintLayout& layout = viewer.layout;
    const int32_t values[9] = {layout.dest.x,        layout.dest.y,        layout.dest.width,
                               layout.dest.height,   layout.width,         layout.height,
                               viewer.printer.res_x, viewer.printer.res_y, layout.lines_per_page};
    std::memcpy(numbers, values, sizeof numbers);
    return numbers;
}

// Page page (from 0) of the last layout at screen scale on white, W x H RGBA bytes.
EMSCRIPTEN_KEEPALIVE const unsigned char* web_draw_print_page(int page) {
    const PrintLayout& layout = viewer.layout;
    reset_canvas_pixels(viewer.picture, layout.width, layout.height, 1, COLOUR_WHITE);
    const LineNode* first = line_at(&viewer.document, page_first_line(page, layout.lines_per_page));
    draw_print_page(canvas_target(viewer.picture), viewer.glyphs, first, layout.width,
                    layout.height, layout.lines_per_page, page + 1, viewer.page_total);
    return pixels_of(viewer.picture);
}

// The Unicode character of each of the 256 bytes, for turning typed text into CP866.
EMSCRIPTEN_KEEPALIVE const uint32_t* web_cp866_table() {
    return CP866_UNICODE;
}

} // extern "C"
