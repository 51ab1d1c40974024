// txt: the conversion threads, the writer of the converted batches, and the batch cutter.
#include "convert/txt/text_pipeline.h"

#include "convert/helper_threads.h"

#include <algorithm>
#include <cerrno>
#include <new>

namespace {

// Batches move through three stages that share the counters and flags in TextPipeline under one
// lock. Lines cut by cut_batches are queued by add_batches, a helper in convert_batches claims the
// next index and fills the buffer at that index modulo the ring's size, and write_batches puts the
// buffers out by rising index. Converting and writing run with the lock released. The writer's
// progress in turn lets helpers reuse buffers, and a stop from either side ends both loops.
constexpr size_t BATCH_LINES = 8192;
constexpr size_t MAX_THREADS = 8;

// The caller must hold the lock. The first nonzero error is kept, and all three conditions are
// woken because a stop can find threads asleep on each of them.
void stop_locked(TextPipeline* pipeline, int error) {
    pipeline->stopped = true;
    if (!pipeline->write_error) pipeline->write_error = error;
    pipeline->work.notify_all();
    pipeline->converted_one.notify_all();
    pipeline->written_one.notify_all();
}

void convert_batches(TextPipeline* pipeline) {
    std::unique_lock<std::mutex> held(pipeline->lock);
    for (;;) {
        // A batch may take its buffer once the batch that last had it is written.
        pipeline->work.wait(held, [&] {
            // With a ring of 16, batch 16 needs the buffer of batch 0, so it waits until written
            // is at least 1.
            return pipeline->stopped ||
                   (pipeline->all_batches && pipeline->next >= pipeline->batches.size()) ||
                   (pipeline->next < pipeline->batches.size() &&
                    pipeline->next < pipeline->written + pipeline->ring.size());
        });
        if (pipeline->stopped || pipeline->next >= pipeline->batches.size()) return;
        size_t b = pipeline->next++;
        // Copied while locked, since add_batches may reallocate the vector during the conversion.
        TextBatch batch = pipeline->batches[b];
        held.unlock();
        try {
            batch_text(&pipeline->ring[b % pipeline->ring.size()], batch.first, batch.count,
                       pipeline->crlf, pipeline->expand_tabs);
        } catch (const std::bad_alloc&) {
            held.lock();
            stop_locked(pipeline, ENOMEM);
            return;
        }
        held.lock();
        // Set under the lock: vector<bool> packs its flags into shared words, and add_batches may
        // resize it.
        pipeline->converted[b] = true;
        pipeline->converted_one.notify_one();
    }
}

} // namespace

bool write_batches(TextPipeline* pipeline, TextSink* sink) {
    for (size_t b = 0;; ++b) {
        std::unique_lock<std::mutex> held(pipeline->lock);
        pipeline->converted_one.wait(held, [&] {
            return pipeline->stopped ||
                   (b < pipeline->converted.size() && pipeline->converted[b]) ||
                   (pipeline->all_batches && b >= pipeline->batches.size());
        });
        if (pipeline->stopped) return false;
        // Reached without a converted batch b only when all batches are added and b is past the
        // last.
        if (b >= pipeline->converted.size() || !pipeline->converted[b]) return true;
        held.unlock();
        const TextBuffer& text = pipeline->ring[b % pipeline->ring.size()];
        bool ok = put_text(sink, text.bytes.get(), text.size);
        // Read before the lock and notifications can change errno; EIO stands in when a failed
        // write left it zero.
        int error = errno ? errno : EIO;
        held.lock();
        pipeline->written = b + 1;
        pipeline->written_one.notify_one();
        if (!ok) {
            stop_locked(pipeline, error);
            return false;
        }
        pipeline->work.notify_one(); // its buffer is free
    }
}

bool add_batches(TextPipeline* pipeline, const std::vector<TextBatch>& batches, bool last) {
    std::lock_guard<std::mutex> held(pipeline->lock);
    try {
        pipeline->batches.insert(pipeline->batches.end(), batches.begin(), batches.end());
        // Flags already set keep their values; only the new batches start as false.
        pipeline->converted.resize(pipeline->batches.size(), false);
    } catch (const std::bad_alloc&) {
        stop_locked(pipeline, ENOMEM);
        return false;
    }
    pipeline->all_batches = last;
    if (last) {
        pipeline->work.notify_all();
        // The writer may already be waiting for an index that will now never come.
        pipeline->converted_one.notify_one();
    } else {
        for (size_t n = 0; n < batches.size(); ++n)
            pipeline->work.notify_one();
    }
    return !pipeline->stopped;
}

size_t conversion_threads() {
    return std::min<size_t>(usable_cores(), MAX_THREADS);
}

bool start_pipeline(TextPipeline* pipeline, std::vector<std::thread>* helpers) {
    size_t threads = conversion_threads();
    try {
        pipeline->ring.resize(threads * 2);
    } catch (const std::bad_alloc&) {
        stop_pipeline(pipeline, ENOMEM);
        return false;
    }
    for (TextBuffer& buffer : pipeline->ring)
        buffer.huge_pages = true;
    start_helpers(helpers, threads, [pipeline](size_t) { convert_batches(pipeline); });
    if (helpers->empty()) stop_pipeline(pipeline, ENOMEM);
    // Fewer helpers than asked for are enough, as each takes whichever batch is next.
    return !helpers->empty();
}

void stop_pipeline(TextPipeline* pipeline, int error) {
    std::lock_guard<std::mutex> held(pipeline->lock);
    stop_locked(pipeline, error);
}

void cut_batches(BatchCutter* cutter, const LineList* document, std::vector<TextBatch>* batches) {
    // Resumes after the last line seen, so repeated calls take each line once: 20,000 lines give
    // two batches of 8192 and leave 3616 gathered in the cutter.
    for (const LineNode* node = cutter->last ? cutter->last->next : document->head; node;
         node = node->next) {
        if (!cutter->first) cutter->first = node;
        cutter->last = node;
        if (++cutter->count == BATCH_LINES) {
            batches->push_back({cutter->first, cutter->count});
            cutter->first = nullptr;
            cutter->count = 0;
        }
    }
}

void cut_last_batch(BatchCutter* cutter, std::vector<TextBatch>* batches) {
    // Adds nothing when the line count is an exact multiple of BATCH_LINES, or zero.
    if (cutter->first) batches->push_back({cutter->first, cutter->count});
    cutter->first = nullptr;
    cutter->count = 0;
}
