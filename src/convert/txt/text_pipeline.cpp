// txt: the conversion threads, the writer of the converted chunks, and the chunk cutter.
#include "convert/txt/text_pipeline.h"

#include "convert/helper_threads.h"

#include <algorithm>
#include <cerrno>
#include <new>

namespace {

constexpr size_t CHUNK_LINES = 8192;

// The caller holds the lock. The first error is kept, so a later stop does not hide the cause. All
// three conditions are signalled because converters, the writer and the loading thread may each be
// waiting on a different one.
void stop_locked(TextPipeline* pipeline, int error) {
    pipeline->stopped = true;
    if (!pipeline->write_error) pipeline->write_error = error;
    pipeline->work.notify_all();
    pipeline->converted_one.notify_all();
    pipeline->written_one.notify_all();
}

void convert_chunks(TextPipeline* pipeline) {
    std::unique_lock<std::mutex> held(pipeline->lock);
    for (;;) {
        // A chunk may take its buffer once the chunk that last had it is written.
        pipeline->work.wait(held, [&] {
            return pipeline->stopped ||
                   (pipeline->all_chunks && pipeline->next >= pipeline->chunks.size()) ||
                   (pipeline->next < pipeline->chunks.size() &&
                    pipeline->next < pipeline->written + pipeline->ring.size());
        });
        // Past the wait without a stop, no chunk left means that all have been handed over, so the
        // thread can end.
        if (pipeline->stopped || pipeline->next >= pipeline->chunks.size()) return;
        size_t b = pipeline->next++;
        // Copied under the lock, since add_chunks may move the vector's storage while this chunk
        // is converted.
        TextChunk chunk = pipeline->chunks[b];
        held.unlock();
        try {
            // With 8 buffers and 5 chunks written, chunk 12 may start: it takes buffer 4, last
            // used by chunk 4, which is already written.
            chunk_text(&pipeline->ring[b % pipeline->ring.size()], chunk.first, chunk.count,
                       pipeline->crlf, pipeline->expand_tabs);
        } catch (const std::bad_alloc&) {
            held.lock();
            stop_locked(pipeline, ENOMEM);
            return;
        }
        held.lock();
        // Chunks may finish out of order; the writer waits for its own index, so the output keeps
        // the document's order.
        pipeline->converted[b] = true;
        pipeline->converted_one.notify_one();
    }
}

} // namespace

bool write_chunks(TextPipeline* pipeline, TextSink* sink) {
    for (size_t b = 0;; ++b) {
        std::unique_lock<std::mutex> held(pipeline->lock);
        pipeline->converted_one.wait(held, [&] {
            return pipeline->stopped ||
                   (b < pipeline->converted.size() && pipeline->converted[b]) ||
                   (pipeline->all_chunks && b >= pipeline->chunks.size());
        });
        if (pipeline->stopped) return false;
        // Reached with nothing converted at b only when every chunk has been written.
        if (b >= pipeline->converted.size() || !pipeline->converted[b]) return true;
        held.unlock();
        // Read without the lock: no converter takes this buffer until written passes b.
        const TextBuffer& text = pipeline->ring[b % pipeline->ring.size()];
        bool ok = put_text(sink, text.bytes.get(), text.size);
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

bool add_chunks(TextPipeline* pipeline, const std::vector<TextChunk>& chunks, bool last) {
    std::lock_guard<std::mutex> held(pipeline->lock);
    try {
        // Both vectors grow together under the lock, so an index means the same chunk in each.
        pipeline->chunks.insert(pipeline->chunks.end(), chunks.begin(), chunks.end());
        pipeline->converted.resize(pipeline->chunks.size(), false);
    } catch (const std::bad_alloc&) {
        stop_locked(pipeline, ENOMEM);
        return false;
    }
    pipeline->all_chunks = last;
    if (last) {
        // Idle converters must all wake to end, and the writer too, as it may already have written
        // the last chunk and no conversion would signal it again.
        pipeline->work.notify_all();
        pipeline->converted_one.notify_one();
    } else {
        for (size_t n = 0; n < chunks.size(); ++n)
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
        // Two buffers a thread let converters run ahead of a slow write: 4 threads may be up to 8
        // chunks past the last one written.
        pipeline->ring.resize(threads * 2);
    } catch (const std::bad_alloc&) {
        stop_pipeline(pipeline, ENOMEM);
        return false;
    }
    for (TextBuffer& buffer : pipeline->ring)
        buffer.huge_pages = true;
    start_helpers(helpers, threads, [pipeline](size_t) { convert_chunks(pipeline); });
    // A single helper is enough to go on.
    if (helpers->empty()) stop_pipeline(pipeline, ENOMEM);
    return !helpers->empty();
}

void stop_pipeline(TextPipeline* pipeline, int error) {
    std::lock_guard<std::mutex> held(pipeline->lock);
    stop_locked(pipeline, error);
}

void cut_chunks(ChunkCutter* cutter, const LineList* document, std::vector<TextChunk>* chunks) {
    // Goes on after the last line seen, so that node must stay allocated between calls. From 20000
    // new lines come two chunks of 8192, and 3616 lines wait in the cutter.
    for (const LineNode* node = cutter->last ? cutter->last->next : document->head; node;
         node = node->next) {
        if (!cutter->first) cutter->first = node;
        cutter->last = node;
        if (++cutter->count == CHUNK_LINES) {
            chunks->push_back({cutter->first, cutter->count});
            cutter->first = nullptr;
            cutter->count = 0;
        }
    }
}

// The cutter's last line stays set, so a later cut_chunks continues after it. With no lines
// waiting, no chunk is added.
void cut_last_chunk(ChunkCutter* cutter, std::vector<TextChunk>* chunks) {
    if (cutter->first) chunks->push_back({cutter->first, cutter->count});
    cutter->first = nullptr;
    cutter->count = 0;
}
