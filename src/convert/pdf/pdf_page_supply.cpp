// pdf: the drawing threads ahead of the writer, and the pages handed to it in their order.
#include "convert/pdf/pdf_page_supply.h"

#include "convert/helper_threads.h"
#include "page/print_page.h"

#include <new>
#include <stdexcept>
#include <zlib.h>

namespace {

// Slots a drawing thread: enough that the threads rarely wait for the writer or it for them.
constexpr size_t SLOTS_A_THREAD = 4;

// The data in the zlib format a /FlateDecode stream has, at zlib's default level, into *out,
// whose storage is kept from page to page.
void deflate_into(const std::string& data, std::string* out) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    out->resize(size);
    if (compress2(reinterpret_cast<Bytef*>(&(*out)[0]), &size,
                  reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()),
                  Z_DEFAULT_COMPRESSION) != Z_OK)
        throw std::bad_alloc(); // the only way it fails with a large enough output
    out->resize(size);
}

void draw_ahead(PageSupply* supply) {
    PdfPageContent content{};
    const int32_t total = supply->job->total;
    const auto slots = static_cast<int32_t>(supply->ring.size());
    std::unique_lock<std::mutex> held(supply->lock);
    for (;;) {
        // Page i goes into slot i % slots, free once page i - slots is written.
        supply->slot_free.wait(held, [&] {
            return supply->stopped || supply->next_to_draw >= total ||
                   supply->next_to_draw < supply->next_to_write + slots;
        });
        if (supply->stopped || supply->next_to_draw >= total) return;
        int32_t index = supply->next_to_draw++;
        PageSlot& slot = supply->ring[static_cast<size_t>(index % slots)];
        held.unlock();
        try {
            draw_page(*supply->job, &content, index, &slot.content);
        } catch (...) {
            held.lock();
            if (!supply->failure) supply->failure = std::current_exception();
            supply->stopped = true;
            supply->drawn_one.notify_all();
            supply->slot_free.notify_all();
            return;
        }
        held.lock();
        slot.page = index;
        supply->drawn_one.notify_one();
    }
}

} // namespace

void draw_page(const PageJob& job, PdfPageContent* content, int32_t index,
               std::string* compressed) {
    const PrintLayout& layout = *job.layout;
    start_pdf_page(content, layout.width, layout.height, job.matrix);
    draw_print_page(pdf_target(content), *job.glyphs, (*job.firsts)[static_cast<size_t>(index)],
                    layout.width, layout.height, layout.lines_per_page, index + 1, job.total);
    finish_pdf_page(content);
    deflate_into(content->stream, compressed);
}

void start_page_supply(PageSupply* supply, const PageJob* job, LineList* document, size_t threads) {
    supply->job = job;
    supply->document = document;
    supply->next_to_draw = 0;
    supply->next_to_write = 0;
    supply->stopped = false;
    if (threads == 0) return;
    try {
        supply->ring.resize(threads * SLOTS_A_THREAD, PageSlot{{}, -1});
    } catch (const std::bad_alloc&) {
        return; // the writer draws its pages itself
    }
    start_helpers(&supply->helpers, threads, [supply](size_t) { draw_ahead(supply); });
}

void supplied_page_content(void* context, int32_t index, std::string* content) {
    PageSupply& supply = *static_cast<PageSupply*>(context);
    std::unique_lock<std::mutex> held(supply.lock);
    // The lines of the pages written are gone; the writer asks for each page once.
    if (index < supply.next_to_write) throw std::logic_error("a PDF page was asked for twice");
    bool in_turn = index == supply.next_to_write;
    if (supply.helpers.empty() || !in_turn) {
        // Without threads, or for a page asked out of turn (which the writer does not do, but
        // whose slot may be taken), the page is drawn here.
        held.unlock();
        draw_page(*supply.job, &supply.own, index, content);
        held.lock();
    } else {
        PageSlot& slot = supply.ring[static_cast<size_t>(index) % supply.ring.size()];
        supply.drawn_one.wait(held, [&] { return slot.page == index || supply.stopped; });
        if (slot.page != index) {
            if (supply.failure) std::rethrow_exception(supply.failure);
            throw std::bad_alloc(); // stopped for no drawing failure: only while being ended
        }
        // The page's bytes go to the writer, and the writer's last page's storage to the slot.
        content->swap(slot.content);
        slot.page = -1;
    }
    if (!in_turn) return;
    ++supply.next_to_write;
    supply.slot_free.notify_one();
    held.unlock();
    // No thread reads a line of a page before this one again: the document's storage goes
    // back as it is written, so the loaded document and the writer's objects do not add up.
    release_lines_before(supply.document, (*supply.job->firsts)[static_cast<size_t>(index)]);
}

void stop_page_supply(PageSupply* supply) {
    {
        std::lock_guard<std::mutex> held(supply->lock);
        supply->stopped = true;
    }
    supply->slot_free.notify_all();
    supply->drawn_one.notify_all();
    join_helpers(&supply->helpers);
}
