// The heap after a thousand loads and a thousand repaints: where it started. Counted with
// glibc's mallinfo2; the sanitizer build, whose allocator mallinfo2 does not see, checks for
// leaks with LeakSanitizer instead. And the memory a small document's storage takes.
#include "document/line_blocks.h"
#include "document/line_list.h"
#include "document/test_knobs.h"
#include "document/document_loader.h"
#include "support/sanitizers.h"
#include "support/test_files.h"
#include "support/test_font.h"
#include "page/page_drawing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <malloc.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

size_t heap_in_use() {
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

std::string numbered_lines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "line " + std::to_string(i) + " \xFF_under\xFF.\n";
    return text;
}

TEST(Heap, LoadingAndReleasingAThousandTimes) {
#if defined(PISAREL_ASAN)
    GTEST_SKIP() << "LeakSanitizer checks this build";
#endif
    std::string small = write_temp_file("heap_small.txt", numbered_lines(300));
    std::string large = write_temp_file("heap_large.txt", numbered_lines(60000)); // two blocks
    LineList list{nullptr};
    load_document(&list, small.c_str());
    free_lines(&list);

    const size_t before = heap_in_use();
    for (int i = 0; i < 1000; ++i) {
        // Every tenth load runs out of memory after one block, which must release as cleanly.
        if (i % 10 == 0) set_document_allocation_limit(1);
        load_document(&list, i % 10 == 0 ? large.c_str() : small.c_str());
        set_document_allocation_limit(-1);
        ASSERT_NE(list.head, nullptr);
        free_lines(&list);
    }
    EXPECT_EQ(heap_in_use(), before);
    // The storage blocks are mappings of their own, which the heap count does not see.
    EXPECT_EQ(document_blocks_in_use(), 0);
    std::remove(small.c_str());
    std::remove(large.c_str());
}

TEST(Heap, AThousandRepaints) {
#if defined(PISAREL_ASAN)
    GTEST_SKIP() << "LeakSanitizer checks this build";
#endif
    std::string path = write_temp_file("heap_view.txt", numbered_lines(100));
    LineList list{nullptr};
    load_document(&list, path.c_str());
    FontSet fonts{};
    make_test_fonts(&fonts);
    Raster raster = make_raster(640, 480, COLOUR_WHITE);
    DrawTarget target = raster_target(raster);

    auto repaint = [&](int32_t top) {
        GlyphSurfaces glyphs{};
        make_glyph_surfaces(&glyphs, fonts);
        draw_view(target, glyphs, list, top, raster.width, raster.height);
        release_glyph_surfaces(&glyphs);
    };
    repaint(0);
    const size_t before = heap_in_use();
    for (int i = 1; i <= 1000; ++i)
        repaint(i % 120);
    EXPECT_EQ(heap_in_use(), before);

    free_fonts(&fonts);
    free_lines(&list);
    std::remove(path.c_str());
}

// A small document's block takes the pages its lines touch, not all 2 MiB: a batch of small
// documents converted on every core cleared a whole block per document, which cost the batch
// a fifth of its time.
TEST(Heap, ASmallDocumentTakesAFewPagesOfItsBlock) {
    std::string path = write_temp_file("heap_pages.txt", numbered_lines(40));
    LineList list{nullptr};
    ASSERT_EQ(load_document(&list, path.c_str()), LOAD_COMPLETE);
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident(LINE_BLOCK_SIZE / page);
    ASSERT_EQ(mincore(block_of(list.head), LINE_BLOCK_SIZE, resident.data()), 0);
    size_t pages = 0;
    for (unsigned char flags : resident)
        pages += flags & 1;
    EXPECT_LE(pages, 4u); // the header and the text at the start, the nodes at the end
    free_lines(&list);
    std::remove(path.c_str());
}

} // namespace
