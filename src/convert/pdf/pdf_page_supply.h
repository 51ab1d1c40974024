// pdf: the pages' content streams made while the file is written. Threads draw and compress
// the pages ahead of the writer into a small ring, and the writer takes each page as it writes
// it, so memory holds a few dozen pages whatever the document's length, and the drawing
// overlaps the writing.
#pragma once

#include "convert/pdf/pdf_page_content.h"
#include "document/line_list.h"
#include "page/print_layout.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// What every page is drawn from.
struct PageJob {
    const GlyphSurfaces* glyphs;
    const PrintLayout* layout;
    const std::vector<const LineNode*>* firsts; // each page's first line
    int32_t total;
    double matrix[6]; // the page bitmap's pixels onto the paper
};

// Page index's content stream, compressed, into *compressed; content is the page being drawn.
void draw_page(const PageJob& job, PdfPageContent* content, int32_t index, std::string* compressed);

struct PageSlot {
    std::string content;
    int32_t page; // the page drawn into it, -1 while it is free or being drawn
};

struct PageSupply {
    const PageJob* job;
    LineList* document; // its lines are released as the pages that show them are written
    std::mutex lock;
    std::condition_variable drawn_one; // the writer: its page is ready, or drawing stopped
    std::condition_variable slot_free; // the drawing threads
    std::vector<PageSlot> ring;
    int32_t next_to_draw;
    int32_t next_to_write; // the pages before it are written and their slots free
    bool stopped;
    std::exception_ptr failure; // what stopped a drawing thread (out of memory)
    std::vector<std::thread> helpers;
    PdfPageContent own; // the writer's, for a page it draws itself
};

// Starts up to threads drawing threads; with none (a small document, or a system that refuses
// them) the writer draws each page when it asks for it. The document's lines are released
// behind the writer: once the pages are written, only the lines of the last page are left.
void start_page_supply(PageSupply* supply, const PageJob* job, LineList* document, size_t threads);

// The writer's page content function (PdfPageContentFunction), its context the supply.
void supplied_page_content(void* context, int32_t index, std::string* content);

// Stops the drawing threads and joins them.
void stop_page_supply(PageSupply* supply);
