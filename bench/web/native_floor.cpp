// The native core's figures the browser viewer is held to, on the same bytes: loading the
// benchmark document from memory (also with the loader's scans held to SSE2), one repaint of a
// full 1024 x 768 page as the window does it, the find of the word near the end (also with
// SSE2 only), and the find box's own find natively: the same word case-blind over the text a
// reader sees, and the count of every match of a common prefix. Prints the medians as one JSON
// line for the browser side (figures.js).
//
//     web_native_floor DATA_DIRECTORY FONTS_DIRECTORY RUNS
#include "bench/documents.h"
#include "document/test_knobs.h"
#include "document/document_loader.h"
#include "document/line_find.h"
#include "page/page_drawing.h"
#include "render/font_set.h"
#include "render/software_raster.h"
#include "web/document_find.h"

#include "bench/bench_support.h"

#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The find box's find of text, case-blind, walked from line first to the document's end in
// one walk (the page takes it in slices), visit seeing each line with matches.
void walk_document_find(const LineList& list, const char* text, int32_t first, VisitMatches visit,
                        void* context) {
    DocumentFind find;
    set_document_find(&find, text, std::strlen(text), false);
    FindWalk walk{line_at(&list, first), first};
    walk_matches(&find, &walk, INT32_MAX, visit, context);
    release_search(&find.searcher);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: web_native_floor DATA_DIRECTORY FONTS_DIRECTORY RUNS\n");
        return 2;
    }
    const std::string data = argv[1];
    const int runs = std::max(1, std::atoi(argv[3]));
    std::ifstream file(data + "/" + LARGE_DOCUMENT, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    FontSet fonts{};
    for (int n = 0; n < FONT_COUNT; ++n) {
        fonts.fonts[n].file_name = FONT_FILE_NAMES[n];
        load_font(&fonts.fonts[n], (std::string(argv[2]) + "/" + FONT_FILE_NAMES[n]).c_str());
    }

    std::vector<double> loads, sse2_loads, repaints, finds, sse2_finds, page_finds, page_counts;
    int32_t found = -1, page_found = -1;
    int64_t page_counted = 0;
    for (int run = 0; run < runs; ++run) {
        LineList list{nullptr};
        auto start = Clock::now();
        load_document_bytes(&list, bytes.data(), bytes.size(), 0);
        loads.push_back(ms_since(start));
        // The same load with the loader's scans held to SSE2, the widest the module has.
        {
            set_loader_vector_limit(1);
            LineList sse2{nullptr};
            start = Clock::now();
            load_document_bytes(&sse2, bytes.data(), bytes.size(), 0);
            sse2_loads.push_back(ms_since(start));
            free_lines(&sse2);
            set_loader_vector_limit(2);
        }

        constexpr int REPAINTS = 50; // one repaint is too short to time alone
        start = Clock::now();
        for (int k = 0; k < REPAINTS; ++k) {
            Raster raster = make_raster(1024, 768, COLOUR_WHITE);
            GlyphSurfaces glyphs;
            make_glyph_surfaces(&glyphs, fonts);
            draw_view(raster_target(raster), glyphs, list, 0, raster.width, raster.height);
            release_glyph_surfaces(&glyphs);
        }
        repaints.push_back(ms_since(start) / REPAINTS);

        start = Clock::now();
        found = find_line(&list, 1, FIND_WORD, FIND_WORD_LENGTH);
        finds.push_back(ms_since(start));
        // The same scan with SSE2's 16-byte vectors only, the widest the browser's module has.
        set_find_vector_limit(1);
        start = Clock::now();
        find_line(&list, 1, FIND_WORD, FIND_WORD_LENGTH);
        sse2_finds.push_back(ms_since(start));
        set_find_vector_limit(2);

        // The find box's first match from line 1, and its count of every match.
        start = Clock::now();
        walk_document_find(
            list, "переподготовка", 1,
            [](void* context, const std::vector<DocumentMatch>& matches) {
                *static_cast<int32_t*>(context) = matches.front().line;
                return false;
            },
            &page_found);
        page_finds.push_back(ms_since(start));
        page_counted = 0;
        start = Clock::now();
        walk_document_find(
            list, "ПЕРЕ", 0,
            [](void* context, const std::vector<DocumentMatch>& matches) {
                *static_cast<int64_t*>(context) += static_cast<int64_t>(matches.size());
                return true;
            },
            &page_counted);
        page_counts.push_back(ms_since(start));
        free_lines(&list);
    }
    free_fonts(&fonts);
    std::printf("{\"bytes\": %zu, \"load_ms\": %.3f, \"load_sse2_ms\": %.3f, "
                "\"repaint_ms\": %.4f, \"find_ms\": %.3f, \"find_sse2_ms\": %.3f, "
                "\"found\": %d, \"page_find_ms\": %.3f, \"page_found\": %d, "
                "\"page_count_ms\": %.3f, \"page_counted\": %lld}\n",
                bytes.size(), median(loads), median(sse2_loads), median(repaints), median(finds),
                median(sse2_finds), found, median(page_finds), page_found, median(page_counts),
                static_cast<long long>(page_counted));
    return found < 0 || page_found != found;
}
