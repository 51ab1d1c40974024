// txt: the document as UTF-8 text, its markup removed by the same walk the renderer draws by;
// a large document is converted on several threads and written while it loads.
#include "convert/txt/convert_txt.h"

#include "convert/helper_threads.h"
#include "convert/txt/text_pipeline.h"
#include "document/document_loader.h"
#include "document/load_feed.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Blocks of written lines kept for the loader: the lines of a ring of chunks span about six.
constexpr int32_t KEPT_BLOCKS = 8;

// A document being written while it loads: the threads start once a few megabytes are read,
// and every progress call of the loader hands over the lines loaded since the last one.
constexpr uint64_t STREAM_AFTER_BYTES = uint64_t(2) << 20;

struct LoadingText {
    LineList* document;
    FILE* out;
    TextSink sink; // once the threads start
    TextPipeline pipeline;
    std::vector<std::thread> helpers;
    std::thread writer;
    bool written;    // what the writer returned
    bool unthreaded; // the threads could not be had: the document is loaded whole
    ChunkCutter cutter;
    uint64_t stream_after; // the bytes read before the threads start
    bool each_read;        // every read's lines are a chunk of their own (a pipe's)
};

// Starts the conversion threads and the writer; false, with none of them left running, when
// the system refuses them.
bool start_threads(LoadingText* loading) {
    loading->sink = start_sink(loading->out);
    if (!start_pipeline(&loading->pipeline, &loading->helpers)) return false;
    try {
        loading->writer = std::thread(
            [loading] { loading->written = write_chunks(&loading->pipeline, &loading->sink); });
    } catch (...) {
        stop_pipeline(&loading->pipeline, ENOMEM);
        join_helpers(&loading->helpers);
        return false;
    }
    return true;
}

// The lines written are done with: their blocks go back, to be filled again by the loader.
// The loader waits while it is more than two rings of chunks ahead of the writer, so the text
// of a document of any size is written from a few blocks' worth of memory (for the 100 MB
// benchmark document the peak fell from 157 MB to 50-100), and the loader finds most of its
// blocks there and written rather than fresh pages the system must first clear, which after a
// pause (as between the benchmark's runs) cost up to twice the whole conversion.
void release_written_lines(LoadingText* loading) {
    const LineNode* keep;
    {
        std::unique_lock<std::mutex> held(loading->pipeline.lock);
        TextPipeline& pipeline = loading->pipeline;
        pipeline.written_one.wait(held, [&] {
            return pipeline.stopped ||
                   pipeline.chunks.size() - pipeline.written <= 2 * pipeline.ring.size();
        });
        if (pipeline.written < pipeline.chunks.size())
            keep = pipeline.chunks[pipeline.written].first;
        else
            keep = loading->cutter.first ? loading->cutter.first : loading->cutter.last;
    }
    if (keep) release_lines_before(loading->document, keep);
}

bool hand_over_lines(void* context, uint64_t bytes_read, uint64_t) {
    auto* loading = static_cast<LoadingText*>(context);
    if (loading->unthreaded) return true;
    if (loading->helpers.empty()) {
        // A small document is loaded whole first: threads cost more than they gain there.
        if (bytes_read < loading->stream_after) return true;
        if (!start_threads(loading)) {
            loading->unthreaded = true;
            return true;
        }
    }
    // Storage that runs out here stops the threads and the load; the loader is no place for
    // an exception.
    try {
        std::vector<TextChunk> chunks;
        cut_chunks(&loading->cutter, loading->document, &chunks);
        if (loading->each_read) cut_last_chunk(&loading->cutter, &chunks);
        // A failed write ends the load too, at the next chunk.
        if (!chunks.empty() && !add_chunks(&loading->pipeline, chunks, false)) return false;
    } catch (const std::bad_alloc&) {
        stop_pipeline(&loading->pipeline, ENOMEM);
        return false;
    }
    release_written_lines(loading);
    return true;
}

} // namespace

bool write_text(FILE* out, const LineList* document, bool crlf, bool expand_tabs) {
    if (std::fflush(out) != 0) return false;
    ChunkCutter cutter{};
    std::vector<TextChunk> chunks;
    cut_chunks(&cutter, document, &chunks);
    cut_last_chunk(&cutter, &chunks);
    TextSink sink = start_sink(out);
    if (chunks.size() >= 4 && conversion_threads() >= 2) {
        TextPipeline pipeline{};
        pipeline.crlf = crlf;
        pipeline.expand_tabs = expand_tabs;
        std::vector<std::thread> helpers;
        // Without threads the text is converted here, below.
        if (start_pipeline(&pipeline, &helpers)) {
            add_chunks(&pipeline, chunks, true);
            bool ok = write_chunks(&pipeline, &sink);
            join_helpers(&helpers);
            if (!ok) errno = pipeline.write_error;
            return finish_text(&sink, ok);
        }
    }
    bool ok = true;
    TextBuffer text{};
    for (size_t b = 0; ok && b < chunks.size(); ++b) {
        chunk_text(&text, chunks[b].first, chunks[b].count, crlf, expand_tabs);
        ok = put_text(&sink, text.bytes.get(), text.size);
    }
    return finish_text(&sink, ok);
}

namespace {

// The loader fed from descriptor a read at a time, each read's lines handed over as a file's
// are; a read error ends the input as the loader ends a file at one.
LoadResult load_from_descriptor(LoadingText* loading, int descriptor, LineReading* reading) {
    if (reading) reading->dropped = DroppedLines{};
    LoadFeed* feed = start_load_feed(loading->document, 0, reading && reading->whole_lines);
    if (!feed) return LOAD_OUT_OF_MEMORY;
    bool stopped = false;
    uint64_t bytes_read = 0;
    size_t room = 0;
    for (char* into; !stopped && (into = load_feed_room(feed, &room));) {
        ssize_t got = read(descriptor, into, room);
        if (got < 0 && errno == EINTR) continue;
        size_t took = got > 0 ? static_cast<size_t>(got) : 0;
        load_feed_took(feed, took);
        bytes_read += took;
        if (took > 0 && !hand_over_lines(loading, bytes_read, 0)) stopped = true;
    }
    return finish_load_feed(feed, stopped, reading ? &reading->dropped : nullptr);
}

// Loads the document by path or, with path null, from descriptor, writing its text as the lines
// come.
bool write_loading_text(FILE* out, LineList* document, const char* path, int descriptor, bool crlf,
                        bool expand_tabs, LoadResult* loaded, LineReading* reading) {
    if (std::fflush(out) != 0) return false;
    LoadingText loading{};
    loading.document = document;
    loading.out = out;
    loading.pipeline.crlf = crlf;
    loading.pipeline.expand_tabs = expand_tabs;
    loading.stream_after = path ? STREAM_AFTER_BYTES : 0;
    loading.each_read = !path;
    int32_t kept_before = keep_released_blocks(KEPT_BLOCKS);
    *loaded = path ? load_document(document, path, hand_over_lines, &loading, reading)
                   : load_from_descriptor(&loading, descriptor, reading);
    keep_released_blocks(kept_before);
    if (loading.helpers.empty()) {
        // Read in one go: written as a loaded document.
        return *loaded != LOAD_COMPLETE || write_text(out, document, crlf, expand_tabs);
    }
    std::vector<TextChunk> chunks;
    try {
        if (*loaded == LOAD_COMPLETE) {
            cut_chunks(&loading.cutter, document, &chunks);
            cut_last_chunk(&loading.cutter, &chunks);
        }
    } catch (const std::bad_alloc&) {
        stop_pipeline(&loading.pipeline, ENOMEM);
    }
    add_chunks(&loading.pipeline, chunks, true);
    loading.writer.join();
    join_helpers(&loading.helpers);
    if (!loading.written) errno = loading.pipeline.write_error;
    return finish_text(&loading.sink, loading.written);
}

} // namespace

bool write_text_while_loading(FILE* out, LineList* document, const char* path, bool crlf,
                              bool expand_tabs, LoadResult* loaded, LineReading* reading) {
    return write_loading_text(out, document, path, -1, crlf, expand_tabs, loaded, reading);
}

bool write_text_while_reading(FILE* out, LineList* document, int descriptor, bool crlf,
                              bool expand_tabs, LoadResult* loaded, LineReading* reading) {
    return write_loading_text(out, document, nullptr, descriptor, crlf, expand_tabs, loaded,
                              reading);
}

FormatResult convert_txt(const ConvertSource& source, const ConvertOptions& options,
                         OutputFiles* outputs) {
    FormatResult result{LOAD_COMPLETE, {}, {}};
    std::string error;
    FILE* out = open_output(outputs, 0, &error);
    if (!out) {
        result.failure = failed_at_path(error);
        return result;
    }
    errno = 0;
    LineReading reading{options.whole_lines, {}};
    try {
        bool streamed = std::strcmp(source.path, STREAMED_STANDARD_INPUT) == 0;
        bool written =
            streamed ? write_text_while_reading(out, source.document, STDIN_FILENO, options.crlf,
                                                options.expand_tabs, &result.loaded, &reading)
                     : write_text_while_loading(out, source.document, source.path, options.crlf,
                                                options.expand_tabs, &result.loaded, &reading);
        if (!written)
            result.failure =
                errno == ENOMEM ? failed_for_memory() : failed(std::strerror(errno ? errno : EIO));
    } catch (const std::bad_alloc&) {
        // Only from the conversion on this thread: the threads' storage failures stop them.
        result.failure = failed_for_memory();
    }
    if (!options.whole_lines) result.dropped = reading.dropped; // nothing was left out
    return result;
}
