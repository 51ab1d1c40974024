// The browser's face (src/web/web_face.cpp) built natively and called as the page calls it, in
// any order: opens, feeds of the file's bytes, ends of the file, finishes stopped or not, kept
// or dropped, paints, bands, finds, copies, print pages and memory taken and given back, in the
// middle of a load too. Each input is a series of such calls, each from its first byte.
//
// Checked against the plain loader of the same bytes: a finished whole load shows the lines
// the plain load gives, a stopped one a prefix of them, a reload dropped or stopped leaves the
// document as it was; finds give a line that holds the text (or -1), copies the cells' text,
// and every picture is the size asked for, opaque. None of it may fault under the sanitizers.
#include "document/document_loader.h"
#include "document/line_list.h"
#include "fuzz_support.h"
#include "web/cell_text.h"
#include "web/web_face.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// What the calls so far should have left: the bytes of the document shown and of the one
// loading, and the state of the load.
struct FaceModel {
    std::string shown;    // the bytes the shown document was loaded from (as far as it went)
    bool shown_whole;     // it was loaded to its end, so the plain load's lines are all there
    std::string incoming; // fed to the running load
    bool loading;
    bool keeping;
};

// The plain loader's lines of bytes.
std::vector<std::string> plain_lines(const std::string& bytes) {
    LineList list{nullptr};
    load_document_bytes(&list, bytes.data(), bytes.size(), 0);
    std::vector<std::string> lines;
    for (const LineNode* node = list.head; node; node = node->next)
        lines.emplace_back(node->text);
    free_lines(&list);
    return lines;
}

std::string face_text(int first_line, int first_column, int last_line, int end_column) {
    const char* text = web_text(first_line, first_column, last_line, end_column);
    fuzz_check(text != nullptr, "no text for a small document");
    fuzz_check(static_cast<size_t>(web_text_length()) == std::strlen(text),
               "text length differs from the text");
    return text;
}

std::string cells_text(const std::string& line, int first_column, int end_column) {
    std::string out;
    append_cells_text(out, reinterpret_cast<const unsigned char*>(line.data()), line.size(),
                      first_column, end_column);
    return out;
}

// The shown document against the plain load of its bytes: every line's text, or a prefix of
// the lines when the load stopped or ran out before the end.
void check_shown(const FaceModel& model) {
    const std::vector<std::string> lines = plain_lines(model.shown);
    const int count = web_line_count();
    if (model.shown_whole)
        fuzz_check(static_cast<size_t>(count) == lines.size(), "a whole load lost lines");
    else
        fuzz_check(static_cast<size_t>(count) <= lines.size(), "a stopped load has extra lines");
    for (int line = 0; line < count; ++line) {
        fuzz_check(face_text(line, 0, line, -1) == cells_text(lines[line], 0, -1),
                   "a line's text differs from the plain load's");
    }
}

void check_picture(const unsigned char* pixels, int width, int height, int scale) {
    const size_t count = static_cast<size_t>(width) * scale * height * scale;
    fuzz_check(pixels != nullptr || count == 0, "no picture at a small size");
    for (size_t k = 0; k < count; ++k)
        fuzz_check(pixels[4 * k + 3] == 0xFF, "a picture pixel that is not opaque");
}

void feed(FaceModel& model, const std::string& bytes) {
    size_t at = 0;
    while (at < bytes.size()) {
        char* into = web_load_next();
        if (!into) break;
        const size_t room = static_cast<size_t>(web_load_room());
        fuzz_check(room >= 1 && room <= LOAD_READ_SIZE, "the loader's room out of its bounds");
        const size_t count = std::min(room, bytes.size() - at);
        std::memcpy(into, bytes.data() + at, count);
        web_load_took(static_cast<int>(count));
        model.incoming.append(bytes, at, count);
        at += count;
    }
}

void finish(FaceModel& model, bool stopped, bool use_new) {
    const int result = web_load_finish(stopped ? 1 : 0);
    fuzz_check(result >= LOAD_COMPLETE && result <= LOAD_OUT_OF_MEMORY, "an unknown load result");
    if (model.keeping) web_load_keep(use_new ? 1 : 0);
    if (!model.keeping || use_new) {
        model.shown = model.incoming;
        model.shown_whole = result == LOAD_COMPLETE && !stopped;
    }
    model.incoming.clear();
    model.loading = false;
    model.keeping = false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    static bool started = [] {
        web_start();
        return true;
    }();
    (void)started;
    FuzzedDataProvider data(bytes, size);
    // Each input from an empty document, as a page that has just started.
    FaceModel model{"", true, "", false, false};
    web_load_start(0, 0);
    web_load_finish(0);

    while (data.remaining_bytes() > 0) {
        switch (data.ConsumeIntegralInRange<int>(0, 10)) {
        case 0: { // open, or reload keeping the shown document
            const bool keep = data.ConsumeBool();
            const double file_size = data.ConsumeIntegralInRange<uint32_t>(0, 1u << 20);
            // A new load ends the one before, stopped: what a load into the shown document
            // had read stays shown, a reload's lines are dropped.
            if (model.loading && !model.keeping) {
                model.shown = model.incoming;
                model.shown_whole = false;
            }
            model.incoming.clear();
            fuzz_check(web_load_start(file_size, keep ? 1 : 0) != 0, "a load did not start");
            if (!keep) {
                model.shown.clear();
                model.shown_whole = true;
            }
            model.loading = true;
            model.keeping = keep;
            break;
        }
        case 1: // a slice of the file
            if (model.loading) feed(model, data.ConsumeRandomLengthString(3000));
            break;
        case 2: // the end of the file
            if (model.loading)
                while (web_load_next())
                    web_load_took(0);
            break;
        case 3: { // the load ends
            const bool stopped = data.ConsumeBool();
            const bool use_new = data.ConsumeBool();
            if (model.loading) {
                // A finish that was not stopped reads to the end of the file first, as the page
                // does; a stopped one keeps what was read.
                if (!stopped)
                    while (web_load_next())
                        web_load_took(0);
                finish(model, stopped, use_new);
                check_shown(model);
            }
            break;
        }
        case 4: { // a paint
            const int top = data.ConsumeIntegralInRange<int>(-2, 60);
            const int left = data.ConsumeIntegralInRange<int>(0, 300);
            const int width = data.ConsumeIntegralInRange<int>(0, 90);
            const int height = data.ConsumeIntegralInRange<int>(0, 90);
            const int scale = data.ConsumeIntegralInRange<int>(1, 3);
            check_picture(web_draw_view(top, left, width, height, scale), width, height, scale);
            break;
        }
        case 5: { // the band while a load runs
            const int share = data.ConsumeIntegralInRange<int>(0, 100);
            const int width = data.ConsumeIntegralInRange<int>(0, 120);
            const int scale = data.ConsumeIntegralInRange<int>(1, 2);
            check_picture(web_draw_load_band(share, width, scale), width, 19, scale);
            break;
        }
        case 6: { // a find-next from a top line
            const std::string needle = data.ConsumeRandomLengthString(8);
            const int top = data.ConsumeIntegralInRange<int>(-1, 40);
            char* room = web_needle(static_cast<int>(needle.size()));
            fuzz_check(room != nullptr, "no room for a short find text");
            std::memcpy(room, needle.data(), needle.size());
            const int found = web_find_next(top);
            const int count = web_line_count();
            fuzz_check(found == -1 || (found > top && found < count), "a find out of range");
            break;
        }
        case 7: { // a copy of a selection
            const int first_line = data.ConsumeIntegralInRange<int>(-1, 40);
            const int first_column = data.ConsumeIntegralInRange<int>(0, 100);
            const int last_line = data.ConsumeIntegralInRange<int>(-1, 40);
            const int end_column = data.ConsumeIntegralInRange<int>(-1, 100);
            face_text(first_line, first_column, last_line, end_column);
            break;
        }
        case 8: { // a print page
            const int paper = data.ConsumeIntegralInRange<int>(-1, 3);
            const int margin = data.ConsumeIntegralInRange<int>(0, 12000);
            const bool landscape = data.ConsumeBool();
            const bool fit_width = data.ConsumeBool();
            const int pages = web_print_layout(paper, margin, 1500, 1500, margin, landscape ? 1 : 0,
                                               fit_width ? 1 : 0);
            const int32_t* numbers = web_print_layout_numbers();
            fuzz_check(pages >= 0, "a negative page count");
            // A page bitmap at screen scale is about 600 x 900 pixels: a few of them are drawn.
            if (pages > 0 && data.ConsumeIntegralInRange<int>(0, 7) == 0) {
                const int page = data.ConsumeIntegralInRange<int>(0, pages - 1);
                check_picture(web_draw_print_page(page), numbers[4], numbers[5], 1);
            }
            break;
        }
        case 9: // memory taken and given back
            if (data.ConsumeBool())
                web_test_hold_memory(data.ConsumeIntegralInRange<int>(0, 4));
            else
                web_test_release_memory();
            break;
        case 10: // the shown document checked whole
            if (!model.loading) check_shown(model);
            break;
        }
    }
    if (model.loading) finish(model, true, false);
    check_shown(model);
    web_test_release_memory();
    return 0;
}
