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
#include "document/document_loader.h"
#include "document/load_feed.h"
#include "document/line_find.h"
#include "document/text_kind.h"
#include "page/page_drawing.h"
#include "page/print_fit.h"
#include "page/print_layout.h"
#include "page/print_page.h"
#include "page/view_model.h"
#include "page/virtual_printer.h"
#include "render/cp866_unicode.h"
#include "render/font_set.h"
#include "render/line_renderer.h"
#include "web/canvas_target.h"
#include "web/cell_text.h"
#include "web/document_find.h"
#include "web/web_face.h"

#if defined(__EMSCRIPTEN__)
#include "site_build_id.h"
#include <emscripten/emscripten.h>
#include <emscripten/heap.h>
#include <unistd.h>
// The allocator's own (dlmalloc): what it has taken from the module's memory, and the most it
// may take, past which malloc returns null.
extern "C" size_t malloc_footprint();
extern "C" size_t malloc_set_footprint_limit(size_t bytes);
#else
#define EMSCRIPTEN_KEEPALIVE
#define PISAREL_BUILD_ID "native"
#endif

#include <algorithm>
#include <cstdint>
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
    char* into;     // where the next read goes
    // What the load found of the file: its first bytes, judged once it ends, and the lines the
    // viewer's reading leaves out; report holds them for the script (web_load_report).
    std::string sample;
    DroppedLines dropped;
    int32_t report[5];
    CanvasPixels picture;
    std::string text;
    std::string needle;
    std::string model; // the figures the script takes, as JSON
    PrinterMetrics printer;
    PrintLayout layout;
    int32_t page_total;
    // Whether the top of the module's address range is held back for the pictures and texts
    // the page asks for after a load took all the rest; given up when one of them cannot be
    // had otherwise, held back again at the next load.
    bool reserve;
    int text_failure; // why the last web_text gave null: a WebTextFailure
    void* held;       // the test knob's blocks (web_test_hold_memory), each pointing to the last
    // The page's own find: the text and where a walk over the lines has got to, so that a walk
    // in slices goes on from its node rather than from the head.
    DocumentFind find;
    std::string find_text;
    const LineNode* walk_node;
    int32_t walk_line;
    std::vector<DocumentMatch> matches;
    DocumentMatch found;
    int32_t counted;    // matches counted so far
    int32_t before;     // of them, those before the mark
    DocumentMatch mark; // of the count under way
    // The matches web_view_matches gave: apart from the count, which a repaint comes between.
    int32_t view_match_total;
    int32_t widest; // the widest line's cells, as far as web_widest has looked
    const LineNode* widest_node;
    int32_t widest_line;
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

// The most memory a 32-bit module can have.
constexpr double MODULE_MEMORY_LIMIT = 4.0 * 1024 * 1024 * 1024 - 65536;

#if defined(__EMSCRIPTEN__)
// Grows the module's memory once, before a large load, to a little more than the file (the
// storage takes 1.1 to 1.3 times the file; the rest grows as before, block by block).
// Growing memory that workers share changes its mapping under them; once is cheaper than a
// step for every block while they bring pages in.
void grow_memory_for(double size) {
    if (size < 4.0 * 1024 * 1024) return;
    double wanted = static_cast<double>(reinterpret_cast<uintptr_t>(sbrk(0))) + size * 1.05;
    if (wanted < MODULE_MEMORY_LIMIT && wanted > emscripten_get_heap_size())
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

#if defined(__EMSCRIPTEN__)
// Holds back the last RESERVE_BYTES of the range the module's memory may grow into: the heap
// grows no further than short of them. Memory that is never touched is not held by the page,
// and the module's memory grows into the reserve only when a picture or a text takes it.
// Memory freed within the heap is anyone's: the reserve is the range above it.
void take_reserve() {
    const double top = static_cast<double>(reinterpret_cast<uintptr_t>(sbrk(0)));
    const double limit = static_cast<double>(malloc_footprint()) + MODULE_MEMORY_LIMIT - top -
                         static_cast<double>(RESERVE_BYTES);
    malloc_set_footprint_limit(
        static_cast<size_t>(std::max(limit, static_cast<double>(malloc_footprint()))));
    viewer.reserve = true;
}

void give_up_reserve() {
    malloc_set_footprint_limit(SIZE_MAX);
    viewer.reserve = false;
}
#else
void take_reserve() {}        // natively memory is had as it is taken
void give_up_reserve() {
    viewer.reserve = false;
}
#endif

// Whether bytes can be had now, giving up the reserve if that is what it takes. What is freed
// here is what the caller's container takes next.
bool room_for(double bytes) {
    if (bytes > MODULE_MEMORY_LIMIT) return false;
    void* room = std::malloc(static_cast<size_t>(bytes));
    if (!room && viewer.reserve) {
        give_up_reserve();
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

// The walks over the lines start again from the head: the document they walked is gone.
void forget_walks() {
    viewer.walk_node = nullptr;
    viewer.widest_node = nullptr;
}

// The node of line, from where the last walk stopped when it stopped there.
const LineNode* walk_to(int32_t line) {
    if (viewer.walk_node && viewer.walk_line == line) return viewer.walk_node;
    return line_at(&viewer.document, line);
}

void walk_stopped(const LineNode* node, int32_t line) {
    viewer.walk_node = node;
    viewer.walk_line = line;
}

void hold_found(const DocumentMatch& match) {
    viewer.found = match;
    // The cells of the match, which a count does not work out.
    const LineNode* node = line_at(&viewer.document, match.line);
    viewer.matches.clear();
    line_matches(&viewer.find, node, match.line, true, &viewer.matches);
    for (const DocumentMatch& each : viewer.matches)
        if (each.start == match.start) viewer.found = each;
}

// The browser's printed page on the paper of that index (upright or turned), as the virtual
// printer has it; printer gets the printer's metrics.
PrintLayout browser_layout(int paper, const PageMargins& margins, bool landscape,
                           PrinterMetrics* printer) {
    if (paper < 0 || static_cast<size_t>(paper) >= PAPER_COUNT) paper = 0;
    PaperSize size = PAPERS[paper].size;
    if (landscape) size = PaperSize{size.height, size.width};
    *printer = paper_printer(size, BROWSER_PRINT_DPI);
    return compute_print_layout(*printer, margins, SCREEN_PPMM, SCREEN_PPMM);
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
    take_reserve();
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

// Starts loading a document of size bytes; false when memory for the load cannot be had. The
// open document is released first, or with keep (a reload) kept and shown until web_load_keep.
// whole_lines reads the file's own lines rather than the viewer's (LineReading).
EMSCRIPTEN_KEEPALIVE int web_load_start(double size, int keep, int whole_lines) {
    if (viewer.feed) finish_load_feed(viewer.feed, true);
    viewer.feed = nullptr;
    free_incoming();
    viewer.keeping = keep != 0;
    if (!viewer.keeping) {
        free_lines(&viewer.document);
        viewer.document.head = nullptr;
        forget_walks();
    }
    take_reserve();
    grow_for_load(size);
    // A load that keeps the shown document reads beside it; any other reads into the document
    // itself, so its first lines can be drawn while the rest is read.
    viewer.sample.clear();
    viewer.dropped = DroppedLines{};
    viewer.feed = start_load_feed(viewer.keeping ? &viewer.incoming : &viewer.document,
                                  static_cast<uint64_t>(size), whole_lines != 0);
    return viewer.feed != nullptr;
}

// Where the next slice of the file goes, or 0 once the loader wants no more; web_load_room
// then says how many bytes it may be.
EMSCRIPTEN_KEEPALIVE char* web_load_next() {
    viewer.into = viewer.feed ? load_feed_room(viewer.feed, &viewer.room) : nullptr;
    return viewer.into;
}

EMSCRIPTEN_KEEPALIVE int web_load_room() {
    return static_cast<int>(viewer.room);
}

// got bytes were written where web_load_next said; 0 is the end of the file.
EMSCRIPTEN_KEEPALIVE void web_load_took(int got) {
    if (!viewer.feed) return;
    // The file's first bytes, as they came, before the loader works on them.
    size_t kept = std::min(static_cast<size_t>(got), TEXT_KIND_SAMPLE - viewer.sample.size());
    if (viewer.into && kept) viewer.sample.append(viewer.into, kept);
    load_feed_took(viewer.feed, static_cast<size_t>(got));
}

// Ends the load, stopped or not: a LoadResult. The lines read are shown from now on, unless the
// load keeps the shown document, whose fate web_load_keep then decides.
EMSCRIPTEN_KEEPALIVE int web_load_finish(int stopped) {
    if (!viewer.feed) return LOAD_NOT_OPENED;
    LoadResult result = finish_load_feed(viewer.feed, stopped != 0, &viewer.dropped);
    viewer.feed = nullptr;
    return result;
}

// What the last load found: the lines the viewer's reading leaves out (the last line without
// its line feed, lines longer than 510 bytes, lines with a NUL), the share of control bytes in
// the file's first bytes, and 1 when they do not look like text, 2 when they look like UTF-8.
EMSCRIPTEN_KEEPALIVE const int32_t* web_load_report() {
    TextKind kind = judge_text(viewer.sample.data(), viewer.sample.size());
    const DroppedLines& dropped = viewer.dropped;
    viewer.report[0] = static_cast<int32_t>(dropped.unterminated);
    viewer.report[1] = static_cast<int32_t>(std::min<int64_t>(dropped.long_lines, INT32_MAX));
    viewer.report[2] = static_cast<int32_t>(std::min<int64_t>(dropped.nul_lines, INT32_MAX));
    viewer.report[3] = kind.control_percent;
    viewer.report[4] = (kind.not_text ? 1 : 0) | (kind.utf8_cyrillic ? 2 : 0);
    return viewer.report;
}

// After a load that kept the shown document: use_new shows the lines read in its place, else
// they are dropped and the document stays as it was.
EMSCRIPTEN_KEEPALIVE void web_load_keep(int use_new) {
    if (viewer.feed || !viewer.keeping) return;
    if (use_new) {
        free_lines(&viewer.document);
        viewer.document = viewer.incoming;
        viewer.incoming.head = nullptr;
        forget_walks();
    } else {
        free_incoming();
    }
    viewer.keeping = false;
}

// Whether line index is there, also while a document loads (the lines read so far are a whole
// list between the loader's steps): the page draws a first screen before the rest is read.
EMSCRIPTEN_KEEPALIVE int web_has_line(int index) {
    return index >= 0 && line_at(&viewer.document, index) != nullptr;
}

EMSCRIPTEN_KEEPALIVE int web_line_count() {
    return count_lines(&viewer.document);
}

// The view as the window draws it, width x height at top, the lines from column left on, every
// pixel scale x scale device pixels: RGBA bytes, (width x scale) x (height x scale); null when
// memory for it cannot be had.
EMSCRIPTEN_KEEPALIVE const unsigned char* web_draw_view(int top, int left, int width, int height,
                                                        int scale) {
    if (!ready_picture(width, height, scale)) return nullptr;
    draw_view_from_column(canvas_target(viewer.picture), viewer.glyphs, viewer.document, top, left,
                          width, height);
    return pixels_of(viewer.picture);
}

// The widest line's cells, found in slices: web_widest looks at most max_lines lines from line
// on (0 begins again) and returns the line to go on from, or -1 at the document's end.
EMSCRIPTEN_KEEPALIVE int web_widest(int line, int max_lines) {
    static const LineNode* node;
    static int32_t at;
    if (line == 0 || at != line) {
        node = line_at(&viewer.document, line);
        at = line;
    }
    if (line == 0) viewer.widest = 0;
    for (int32_t n = 0; node && n < max_lines; ++n, ++at, node = node->next)
        viewer.widest =
            std::max(viewer.widest, line_cells(reinterpret_cast<const unsigned char*>(node->text),
                                               std::strlen(node->text)));
    return node ? at : -1;
}

EMSCRIPTEN_KEEPALIVE int web_widest_cells() {
    return viewer.widest;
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

// The top line a find-next from top moves the view to, or -1.
EMSCRIPTEN_KEEPALIVE int web_find_next(int top) {
    return find_next_top(&viewer.document, top, viewer.needle.data(), viewer.needle.size());
}

// Room for the find's text of length bytes, which the page writes in UTF-8.
EMSCRIPTEN_KEEPALIVE char* web_find_text(int length) {
    viewer.find_text.assign(static_cast<size_t>(length), '\0');
    return &viewer.find_text[0];
}

// Takes the text written at web_find_text for the finds that follow; false when no document
// can hold it (a character the fonts have not, or nothing).
EMSCRIPTEN_KEEPALIVE int web_find_prepare(int match_case) {
    set_document_find(&viewer.find, viewer.find_text.data(), viewer.find_text.size(),
                      match_case != 0);
    viewer.walk_node = nullptr;
    return viewer.find.can_match;
}

// Looks for the first match after character after of line (after -1: from the line's start)
// over at most max_lines lines. 1: found, at web_found; 0: not yet, go on from
// web_walk_line(); -1: the document's end was reached.
EMSCRIPTEN_KEEPALIVE int web_find_forward(int line, int after, int max_lines) {
    FindWalk walk{walk_to(line), line};
    if (!walk.node) return -1;
    viewer.matches.clear();
    line_matches(&viewer.find, walk.node, line, false, &viewer.matches);
    for (const DocumentMatch& match : viewer.matches) {
        if (static_cast<int64_t>(match.start) <= after) continue;
        hold_found(match);
        return 1;
    }
    walk = FindWalk{walk.node->next, line + 1};
    bool stopped = !walk_matches(
        &viewer.find, &walk, max_lines - 1,
        [](void*, const std::vector<DocumentMatch>& matches) {
            hold_found(matches.front());
            return false;
        },
        nullptr);
    walk_stopped(walk.node, walk.line);
    return stopped ? 1 : walk.node ? 0 : -1;
}

// The last match in lines first ... last, on line last only those starting before character
// before (before -1: none of line last). 1: found, at web_found; 0: none there.
EMSCRIPTEN_KEEPALIVE int web_find_last(int first, int last, int before) {
    FindWalk walk{walk_to(first), first};
    struct Latest {
        bool any;
        DocumentMatch match;
    } latest{false, {}};
    walk_matches(
        &viewer.find, &walk, last - first,
        [](void* context, const std::vector<DocumentMatch>& matches) {
            *static_cast<Latest*>(context) = Latest{true, matches.back()};
            return true;
        },
        &latest);
    if (walk.node && walk.line == last) {
        viewer.matches.clear();
        line_matches(&viewer.find, walk.node, last, false, &viewer.matches);
        for (const DocumentMatch& match : viewer.matches)
            if (static_cast<int64_t>(match.start) < before) latest = Latest{true, match};
    }
    if (latest.any) hold_found(latest.match);
    return latest.any;
}

// The match found last: line, start, end, column, end column.
EMSCRIPTEN_KEEPALIVE const int32_t* web_found() {
    static int32_t numbers[5];
    const DocumentMatch& m = viewer.found;
    const int32_t values[5] = {m.line, static_cast<int32_t>(m.start), static_cast<int32_t>(m.end),
                               m.column, m.end_column};
    std::memcpy(numbers, values, sizeof numbers);
    return numbers;
}

EMSCRIPTEN_KEEPALIVE int web_walk_line() {
    return viewer.walk_line;
}

// Counts the matches of at most max_lines lines from line on, and of them those before
// character mark_start of line mark_line; web_count_start begins a count. Returns the line to
// go on from, or -1 at the document's end; the counts are web_counted's.
EMSCRIPTEN_KEEPALIVE void web_count_start() {
    viewer.counted = 0;
    viewer.before = 0;
}

EMSCRIPTEN_KEEPALIVE int web_count(int line, int max_lines, int mark_line, int mark_start) {
    FindWalk walk{walk_to(line), line};
    viewer.mark = DocumentMatch{mark_line, static_cast<uint32_t>(mark_start), 0, 0, 0};
    walk_matches(
        &viewer.find, &walk, max_lines,
        [](void*, const std::vector<DocumentMatch>& matches) {
            viewer.counted += static_cast<int32_t>(matches.size());
            for (const DocumentMatch& match : matches)
                if (match.line < viewer.mark.line ||
                    (match.line == viewer.mark.line && match.start < viewer.mark.start))
                    ++viewer.before;
            return true;
        },
        nullptr);
    walk_stopped(walk.node, walk.line);
    return walk.node ? walk.line : -1;
}

// The count so far: [all, before the mark].
EMSCRIPTEN_KEEPALIVE const int32_t* web_counted() {
    static int32_t numbers[2];
    numbers[0] = viewer.counted;
    numbers[1] = viewer.before;
    return numbers;
}

// The matches of lines top ... top + count - 1, to be marked over the view: line, column and
// end column of each; web_view_match_count of them.
EMSCRIPTEN_KEEPALIVE const int32_t* web_view_matches(int top, int count) {
    static std::vector<int32_t> numbers;
    numbers.clear();
    const LineNode* node = line_at(&viewer.document, top);
    for (int32_t line = top; node && line < top + count; ++line, node = node->next) {
        viewer.matches.clear();
        line_matches(&viewer.find, node, line, true, &viewer.matches);
        for (const DocumentMatch& match : viewer.matches) {
            numbers.push_back(match.line);
            numbers.push_back(static_cast<int32_t>(match.start));
            numbers.push_back(match.column);
            numbers.push_back(match.end_column);
        }
    }
    viewer.view_match_total = static_cast<int32_t>(numbers.size() / 4);
    return numbers.data();
}

EMSCRIPTEN_KEEPALIVE int web_view_match_count() {
    return viewer.view_match_total;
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

// The print layout on paper number paper of the virtual printer at its resolution, the margins
// in hundredths of a millimetre, at the screen scale the window would have. Returns the page
// count; the layout's numbers are at web_print_layout_numbers.
EMSCRIPTEN_KEEPALIVE int web_print_layout(int paper, int left, int top, int right, int bottom,
                                          int landscape, int fit_width) {
    const PageMargins margins{left, top, right, bottom};
    viewer.layout = browser_layout(paper, margins, landscape != 0, &viewer.printer);
    // Fitted to the widest line, the page bitmap is wider and goes on the same area, smaller.
    if (fit_width && viewer.layout.printable &&
        !fit_layout_to_width(&viewer.layout,
                             measure_lines(&viewer.document, viewer.layout.width).widest))
        viewer.layout = PrintLayout{};
    viewer.page_total =
        viewer.layout.printable ? page_count(web_line_count(), viewer.layout.lines_per_page) : 0;
    return viewer.page_total;
}

// D's x, y, width and height in printer pixels, W and H of the page bitmap, the printer's
// HORZRES and VERTRES, and the lines a page holds.
// What the page setup says of the lines on the printed page (not fitted): how many are cut
// at its edge, the widest line's cells, the cells a page holds, and whether the other way
// round the paper the widest would fit (1) or not (0).
EMSCRIPTEN_KEEPALIVE const int32_t* web_print_cut(int paper, int left, int top, int right,
                                                  int bottom, int landscape) {
    static int32_t numbers[4];
    const PageMargins margins{left, top, right, bottom};
    PrinterMetrics printer;
    const PrintLayout printed = browser_layout(paper, margins, landscape != 0, &printer);
    const LineWidths widths = measure_lines(&viewer.document, printed.width);
    const PrintLayout turned = browser_layout(paper, margins, landscape == 0, &printer);
    const bool turning_keeps =
        turned.printable && int64_t{widths.widest} * CELL_WIDTH <= turned.width;
    const int32_t values[4] = {printed.printable ? widths.cut : 0, widths.widest,
                               printed.width / CELL_WIDTH, turning_keeps};
    std::memcpy(numbers, values, sizeof numbers);
    return numbers;
}

EMSCRIPTEN_KEEPALIVE const int32_t* web_print_layout_numbers() {
    static int32_t numbers[9];
    const PrintLayout& layout = viewer.layout;
    const int32_t values[9] = {layout.dest.x,        layout.dest.y,        layout.dest.width,
                               layout.dest.height,   layout.width,         layout.height,
                               viewer.printer.res_x, viewer.printer.res_y, layout.lines_per_page};
    std::memcpy(numbers, values, sizeof numbers);
    return numbers;
}

// Page page (from 0) of the last layout at screen scale on white, W x H RGBA bytes (or null, as
// the view).
EMSCRIPTEN_KEEPALIVE const unsigned char* web_draw_print_page(int page) {
    const PrintLayout& layout = viewer.layout;
    if (!ready_picture(layout.width, layout.height, 1)) return nullptr;
    const LineNode* first = line_at(&viewer.document, page_first_line(page, layout.lines_per_page));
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
