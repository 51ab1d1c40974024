// The page's way into the core: what the page's script calls, with the state it keeps between
// calls. The script passes sizes and lines as numbers and reads pictures and text out of this
// module's memory at the addresses these calls return.
//
// No call may end the module: memory for a picture or a text is asked for before it is taken,
// and a call that cannot have it returns null for the page to say so (a failed allocation in
// new would abort the module, which has no exceptions). The module builds natively too, for the
// fuzz target that makes these calls in sequence.
#include "document/block_readying.h"
#include "document/line_list.h"
#include "page/page_drawing.h"
#include "page/print_layout.h"
#include "page/print_page.h"
#include "render/cp866_unicode.h"
#include "render/font_set.h"
#include "render/line_renderer.h"
#include "web/canvas_target.h"
#include "web/cell_text.h"
#include "web/web_face.h"

#if defined(__EMSCRIPTEN__)
#include "site_build_id.h"
#include <emscripten/emscripten.h>
#include <emscripten/heap.h>
#include <unistd.h>
#else
#define EMSCRIPTEN_KEEPALIVE
#define PISAREL_BUILD_ID "native"
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Made by the build from FONTS/font0.fnt ... font9.fnt: the page carries its fonts.
extern const unsigned char BUILT_IN_FONTS[FONT_COUNT][FONT_BYTES];

namespace {

// Everything the page keeps between calls.
struct WebViewer {
    FontSet fonts;
    // Built once: the fonts never change while the page lives, and every picture the page draws
    // is the same whether its surfaces are new or not.
    GlyphSurfaces glyphs;
    LineList document; // the document shown
    // What a load reads into. A load that replaces the shown document only once it is read
    // (a reload) keeps both until web_load_keep says which stays.
    LineList incoming;
    bool keeping;
    LoadFeed* feed; // while a document loads
    size_t room;    // what the loader may take in the next read
    CanvasPixels picture;
    std::string text;
    std::string needle;
    PrintLayout layout;
    int32_t page_total;
    // Memory held back for the pictures and texts the page asks for after a load took all
    // the rest; given up when one of them cannot be had otherwise, taken again at the next load.
    void* reserve;
    int text_failure; // why the last web_text gave null: a WebTextFailure
    void* held;       // the test knob's blocks (web_test_hold_memory), each pointing to the last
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

#if defined(__EMSCRIPTEN__)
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

void grow_for_load(double size) {
    grow_memory_for(size);
}
#else
void grow_for_load(double) {} // natively memory is had as it is taken
#endif

constexpr size_t RESERVE_BYTES = 64u << 20; // a 4K screen's picture and then some
// The most text one call makes: 64 MiB of UTF-8. A selection past it is refused (the page says
// to save the document as text instead), so no one string and no clipboard holds gigabytes.
constexpr size_t TEXT_LIMIT = 64u << 20;
constexpr double PICTURE_LIMIT = 1024.0 * 1024 * 1024; // bytes: more than any screen or page

void take_reserve() {
    if (!viewer.reserve) viewer.reserve = std::malloc(RESERVE_BYTES);
}

// Whether bytes can be had now, giving up the reserve if that is what it takes. What is freed
// here is what the caller's container takes next.
bool room_for(double bytes) {
    if (bytes > 4.0 * 1024 * 1024 * 1024 - 65536) return false;
    void* room = std::malloc(static_cast<size_t>(bytes));
    if (!room && viewer.reserve) {
        std::free(viewer.reserve);
        viewer.reserve = nullptr;
        room = std::malloc(static_cast<size_t>(bytes));
    }
    if (!room) return false;
    std::free(room);
    return true;
}

// The picture sized and cleared for width x height at scale, or false when its memory cannot
// be had (the old picture is then given up too).
bool ready_picture(int width, int height, int scale) {
    const double count = static_cast<double>(std::max(width, 0)) * std::max(scale, 1) *
                         std::max(height, 0) * std::max(scale, 1);
    std::vector<uint32_t>& pixels = viewer.picture.pixels;
    if (count * 4 > PICTURE_LIMIT) return false;
    if (static_cast<double>(pixels.capacity()) < count) {
        std::vector<uint32_t>().swap(pixels); // the old one first: its memory may be the room
        if (!room_for(count * 4)) return false;
        pixels.reserve(static_cast<size_t>(count));
    }
    reset_canvas_pixels(viewer.picture, width, height, scale, COLOUR_WHITE);
    return true;
}

// Makes room in the text for more bytes, within TEXT_LIMIT.
bool text_room(size_t more) {
    std::string& text = viewer.text;
    const size_t needed = text.size() + more + 1;
    if (needed <= text.capacity()) return true;
    if (needed > TEXT_LIMIT + 1) {
        viewer.text_failure = WEB_TEXT_TOO_LARGE;
        return false;
    }
    const size_t wanted = std::min(TEXT_LIMIT + 1, std::max(needed, text.capacity() * 2));
    // Room for the new string beside the old while it is copied across.
    if (!room_for(static_cast<double>(wanted) + static_cast<double>(text.capacity()))) {
        viewer.text_failure = WEB_TEXT_NO_MEMORY;
        return false;
    }
    text.reserve(wanted);
    return true;
}

void free_incoming() {
    free_lines(&viewer.incoming);
    viewer.incoming.head = nullptr;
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
    ready_find();
    take_reserve();
}

// The most helper threads the next load may start: as many workers as the page has ready
// (face.js), none in the plain module.
EMSCRIPTEN_KEEPALIVE void web_set_load_helpers(int helpers) {
    set_block_readying_helpers(helpers);
}

// Starts loading a document of size bytes; false when memory for the load cannot be had. The
// open document is released first, or with keep (a reload) kept and shown until web_load_keep.
EMSCRIPTEN_KEEPALIVE int web_load_start(double size, int keep) {
    if (viewer.feed) finish_load_feed(viewer.feed, true);
    viewer.feed = nullptr;
    free_incoming();
    viewer.keeping = keep != 0;
    if (!viewer.keeping) {
        free_lines(&viewer.document);
        viewer.document.head = nullptr;
    }
    take_reserve();
    grow_for_load(size);
    viewer.feed = start_load_feed(&viewer.incoming, static_cast<uint64_t>(size));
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

// Ends the load, stopped or not: a LoadResult. The lines read are shown from now on, unless the
// load keeps the shown document, whose fate web_load_keep then decides.
EMSCRIPTEN_KEEPALIVE int web_load_finish(int stopped) {
    if (!viewer.feed) return LOAD_NOT_OPENED;
    LoadResult result = finish_load_feed(viewer.feed, stopped != 0);
    viewer.feed = nullptr;
    if (!viewer.keeping) web_load_keep(1);
    return result;
}

// After a load that kept the shown document: use_new shows the lines read in its place, else
// they are dropped and the document stays as it was.
EMSCRIPTEN_KEEPALIVE void web_load_keep(int use_new) {
    if (viewer.feed) return;
    if (use_new) {
        free_lines(&viewer.document);
        viewer.document = viewer.incoming;
        viewer.incoming.head = nullptr;
    } else {
        free_incoming();
    }
    viewer.keeping = false;
}

EMSCRIPTEN_KEEPALIVE int web_line_count() {
    return count_lines(&viewer.document);
}

// The view as the window draws it, width x height at top, every pixel scale x scale device
// pixels: RGBA bytes, (width x scale) x (height x scale); null when memory for it cannot be had.
EMSCRIPTEN_KEEPALIVE const unsigned char* web_draw_view(int top, int width, int height, int scale) {
    if (!ready_picture(width, height, scale)) return nullptr;
    draw_view(canvas_target(viewer.picture), viewer.glyphs, viewer.document, top, width, height);
    return pixels_of(viewer.picture);
}

// The share of the file read, in whole per cent, as the band shows it.
EMSCRIPTEN_KEEPALIVE int web_load_share(double bytes_read, double file_size) {
    return static_cast<int>(
        load_share(static_cast<uint64_t>(bytes_read), static_cast<uint64_t>(file_size)));
}

// The band that stands for the status while a document loads: width x 19, at scale (or null,
// as the view).
EMSCRIPTEN_KEEPALIVE const unsigned char* web_draw_load_band(int share, int width, int scale) {
    if (!ready_picture(width, LINE_HEIGHT, scale)) return nullptr;
    draw_load_band(canvas_target(viewer.picture), viewer.glyphs, static_cast<uint32_t>(share),
                   width);
    return pixels_of(viewer.picture);
}

// Room for a find text of length bytes, which the script writes in CP866; null when it cannot
// be had.
EMSCRIPTEN_KEEPALIVE char* web_needle(int length) {
    const size_t size = static_cast<size_t>(std::max(length, 0));
    if (size + 1 > viewer.needle.capacity() && !room_for(static_cast<double>(size) + 1))
        return nullptr;
    viewer.needle.assign(size, '\0');
    return &viewer.needle[0];
}

// The first line from first on that holds the find text, or -1. An empty text matches at the
// start of any line, as it does in the window.
EMSCRIPTEN_KEEPALIVE int web_find(int first) {
    if (viewer.needle.empty()) return line_at(&viewer.document, first) ? first : -1;
    return find_line(&viewer.document, first, viewer.needle.data(), viewer.needle.size());
}

// The UTF-8 text from column first_column of line first_line to before column end_column of
// line last_line (end_column below 0: to that line's end), lines joined by line feeds. Its
// length is web_text_length's. Null past TEXT_LIMIT or when memory for it cannot be had, and
// web_text_failure says which.
EMSCRIPTEN_KEEPALIVE const char* web_text(int first_line, int first_column, int last_line,
                                          int end_column) {
    // A large text of the last call is given back rather than kept for the next.
    if (viewer.text.capacity() > (8u << 20)) std::string().swap(viewer.text);
    viewer.text.clear();
    viewer.text_failure = WEB_TEXT_MADE;
    const LineNode* node = line_at(&viewer.document, first_line);
    for (int line = first_line; node && line <= last_line; ++line, node = node->next) {
        const size_t length = std::strlen(node->text);
        // A cell's character is at most 3 bytes of UTF-8.
        if (!text_room(3 * length + 1)) {
            std::string().swap(viewer.text);
            return nullptr;
        }
        if (line > first_line) viewer.text += '\n';
        append_cells_text(viewer.text, reinterpret_cast<const unsigned char*>(node->text), length,
                          line == first_line ? first_column : 0,
                          line == last_line ? end_column : -1);
    }
    return viewer.text.c_str();
}

EMSCRIPTEN_KEEPALIVE int web_text_failure() {
    return viewer.text_failure;
}

EMSCRIPTEN_KEEPALIVE int web_text_length() {
    return static_cast<int>(viewer.text.size());
}

// The print layout for a printer of the given size and resolution, the margins in hundredths
// of a millimetre and the screen's pixels per millimetre. Returns the page count; the layout's
// numbers are at web_print_layout_numbers.
EMSCRIPTEN_KEEPALIVE int web_print_layout(int size_x_mm, int size_y_mm, int res_x, int res_y,
                                          int left, int top, int right, int bottom, int ppmm_x,
                                          int ppmm_y) {
    viewer.layout = compute_print_layout(PrinterMetrics{size_x_mm, size_y_mm, res_x, res_y},
                                         PageMargins{left, top, right, bottom}, ppmm_x, ppmm_y);
    viewer.page_total =
        viewer.layout.printable ? page_count(web_line_count(), viewer.layout.lines_per_page) : 0;
    return viewer.page_total;
}

// D's x, y, width and height in printer pixels, then W and H of the page bitmap.
EMSCRIPTEN_KEEPALIVE const int32_t* web_print_layout_numbers() {
    static int32_t numbers[6];
    const PrintLayout& layout = viewer.layout;
    const int32_t values[6] = {layout.dest.x,      layout.dest.y, layout.dest.width,
                               layout.dest.height, layout.width,  layout.height};
    std::memcpy(numbers, values, sizeof numbers);
    return numbers;
}

// Page page (from 0) of the last layout at screen scale on white, W x H RGBA bytes (or null, as
// the view).
EMSCRIPTEN_KEEPALIVE const unsigned char* web_draw_print_page(int page) {
    const PrintLayout& layout = viewer.layout;
    if (!ready_picture(layout.width, layout.height, 1)) return nullptr;
    const LineNode* first = line_at(&viewer.document, page * layout.lines_per_page);
    draw_print_page(canvas_target(viewer.picture), viewer.glyphs, first, layout.width,
                    layout.height, layout.lines_per_page, page + 1, viewer.page_total);
    return pixels_of(viewer.picture);
}

// The Unicode character of each of the 256 bytes, for turning typed text into CP866.
EMSCRIPTEN_KEEPALIVE const uint32_t* web_cp866_table() {
    return CP866_UNICODE;
}

// The id of the build of the site this module belongs to, which the page checks against its
// own (web/update.js).
EMSCRIPTEN_KEEPALIVE const char* web_build_id() {
    return PISAREL_BUILD_ID;
}

// For the tests of exhausted memory: takes memory in blocks of a mebibyte until mebibytes are
// held or no more can be had, and returns how many are held; web_test_release_memory gives
// them back. The page never calls these.
EMSCRIPTEN_KEEPALIVE int web_test_hold_memory(int mebibytes) {
    int held = 0;
    for (void* block = viewer.held; block; block = *static_cast<void**>(block))
        ++held;
    while (held < mebibytes) {
        void* block = std::malloc(1u << 20);
        if (!block) break;
        *static_cast<void**>(block) = viewer.held;
        viewer.held = block;
        ++held;
    }
    return held;
}

EMSCRIPTEN_KEEPALIVE void web_test_release_memory() {
    while (viewer.held) {
        void* next = *static_cast<void**>(viewer.held);
        std::free(viewer.held);
        viewer.held = next;
    }
}

} // extern "C"
