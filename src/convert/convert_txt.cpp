// txt: the document as UTF-8 text, its markup removed by the same walk the renderer draws by.
#include "convert/convert_format.h"

#include "render/cp866_unicode.h"
#include "render/line_markup.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

// A byte's UTF-8 form, padded to four bytes so that it is copied in one move.
struct Utf8Char {
    unsigned char bytes[4];
    uint32_t length;
};

struct Utf8Table {
    Utf8Char chars[256];
};

Utf8Table make_utf8_table() {
    Utf8Table table{};
    for (int b = 0; b < 256; ++b) {
        Utf8Char& u = table.chars[b];
        u.length = static_cast<uint32_t>(utf8_encode(CP866_UNICODE[b], u.bytes));
    }
    return table;
}

const Utf8Table UTF8 = make_utf8_table();

// Two bytes' UTF-8 forms at once, indexed by the first byte plus 256 times the second: at most
// six bytes, the length in the top byte. Halving the steps through a line halves the chain of
// dependent moves that bounds the conversion's speed. Made on the first text conversion, not
// at every start of the program (it is half a megabyte).
const uint64_t* utf8_pairs() {
    static const std::vector<uint64_t> pairs = [] {
        std::vector<uint64_t> table(256 * 256);
        for (int second = 0; second < 256; ++second)
            for (int first = 0; first < 256; ++first) {
                const Utf8Char& a = UTF8.chars[first];
                const Utf8Char& b = UTF8.chars[second];
                unsigned char bytes[8] = {};
                std::memcpy(bytes, a.bytes, a.length);
                std::memcpy(bytes + a.length, b.bytes, b.length);
                bytes[7] = static_cast<unsigned char>(a.length + b.length);
                std::memcpy(&table[static_cast<size_t>(first + 256 * second)], bytes, 8);
            }
        return table;
    }();
    return pairs.data();
}

// The UTF-8 of count glyphs, two at a time by the pair table; returns the end of what was
// written, which may be followed by up to seven bytes of padding.
unsigned char* glyph_pairs_text(unsigned char* out, const unsigned char* glyphs, size_t count) {
    const uint64_t* pairs = utf8_pairs();
    size_t k = 0;
    for (; k + 1 < count; k += 2) {
        uint64_t pair = pairs[glyphs[k] + 256u * glyphs[k + 1]];
        unsigned char packed[8];
        std::memcpy(packed, &pair, 8);
        std::memcpy(out, packed, 8);
        out += packed[7];
    }
    if (k < count) {
        const Utf8Char& u = UTF8.chars[glyphs[k]];
        std::memcpy(out, u.bytes, 4);
        out += u.length;
    }
    return out;
}

#if defined(__x86_64__) || defined(__i386__)
#define TEXT_VECTORS 1
#define SSSE3_FUNCTION __attribute__((target("ssse3")))

// Running Russian text is nearly all printable ASCII and the letters А-я but Ё and ё, whose
// UTF-8 is simple: ASCII stays, 0x80-0xAF is D0 and the byte + 0x10, 0xE0-0xEF is D1 and the
// byte - 0x60. Sixteen such glyphs are converted at once: each becomes a lead and a trail
// byte, and the leads of the ASCII ones are squeezed out by a byte shuffle per eight glyphs,
// looked up by which of the eight are ASCII.
struct Squeeze {
    unsigned char shuffle[256][16];
    unsigned char length[256];
};

Squeeze make_squeeze() {
    Squeeze squeeze{};
    for (int mask = 0; mask < 256; ++mask) {
        int n = 0;
        for (int i = 0; i < 8; ++i) {
            if (!(mask & (1 << i))) squeeze.shuffle[mask][n++] = static_cast<unsigned char>(2 * i);
            squeeze.shuffle[mask][n++] = static_cast<unsigned char>(2 * i + 1);
        }
        squeeze.length[mask] = static_cast<unsigned char>(n);
        for (; n < 16; ++n)
            squeeze.shuffle[mask][n] = 0x80;
    }
    return squeeze;
}

const Squeeze SQUEEZE = make_squeeze();

SSSE3_FUNCTION __m128i bytes_within(__m128i bytes, int low, int high) {
    __m128i clamped = _mm_min_epu8(_mm_max_epu8(bytes, _mm_set1_epi8(static_cast<char>(low))),
                                   _mm_set1_epi8(static_cast<char>(high)));
    return _mm_cmpeq_epi8(clamped, bytes);
}

SSSE3_FUNCTION unsigned char* glyph_vectors_text(unsigned char* out, const unsigned char* glyphs,
                                                 size_t count) {
    size_t k = 0;
    for (; k + 16 <= count; k += 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(glyphs + k));
        __m128i ascii = bytes_within(bytes, 0x20, 0x7E);
        __m128i first_letters = bytes_within(bytes, 0x80, 0xAF);
        __m128i last_letters = bytes_within(bytes, 0xE0, 0xEF);
        unsigned ascii_mask = static_cast<unsigned>(_mm_movemask_epi8(ascii));
        if (ascii_mask == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
            out += 16;
            continue;
        }
        __m128i simple = _mm_or_si128(ascii, _mm_or_si128(first_letters, last_letters));
        if (_mm_movemask_epi8(simple) != 0xFFFF) {
            out = glyph_pairs_text(out, glyphs + k, 16);
            continue;
        }
        __m128i trail = _mm_or_si128(
            _mm_and_si128(ascii, bytes),
            _mm_or_si128(_mm_and_si128(first_letters, _mm_add_epi8(bytes, _mm_set1_epi8(0x10))),
                         _mm_and_si128(last_letters, _mm_sub_epi8(bytes, _mm_set1_epi8(0x60)))));
        __m128i lead = _mm_sub_epi8(_mm_set1_epi8(static_cast<char>(0xD1)),
                                    _mm_and_si128(first_letters, _mm_set1_epi8(1)));
        unsigned low = ascii_mask & 0xFF, high = ascii_mask >> 8;
        __m128i first_eight = _mm_shuffle_epi8(
            _mm_unpacklo_epi8(lead, trail),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(SQUEEZE.shuffle[low])));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), first_eight);
        out += SQUEEZE.length[low];
        __m128i last_eight = _mm_shuffle_epi8(
            _mm_unpackhi_epi8(lead, trail),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(SQUEEZE.shuffle[high])));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), last_eight);
        out += SQUEEZE.length[high];
    }
    return glyph_pairs_text(out, glyphs + k, count - k);
}

// Asked while the program's statics are made, so the processor is looked at first.
const bool HAS_SSSE3 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") != 0;
}();
#endif

// The UTF-8 of a run of count glyphs; returns its end. Writes up to 16 bytes of padding
// past it.
unsigned char* glyphs_text(unsigned char* out, const unsigned char* glyphs, size_t count) {
#if defined(TEXT_VECTORS)
    if (count >= 16 && HAS_SSSE3) return glyph_vectors_text(out, glyphs, count);
#endif
    return glyph_pairs_text(out, glyphs, count);
}

constexpr size_t BATCH_LINES = 8192;
constexpr size_t MAX_THREADS = 8;

// The most a line of length bytes can take: a tab expanded is 8 bytes, every other byte at most
// 3, then the line end and the padding of the last moves.
size_t line_room(size_t length) {
    return 8 * length + 2 + 16;
}

// The line's text at out; returns the end of what was written.
unsigned char* line_text(unsigned char* out, const unsigned char* bytes, size_t length,
                         bool expand_tabs) {
    LineWalk walk = start_line_walk(bytes, length);
    LineRun run;
    while (next_line_run(&walk, &run)) {
        if (run.glyphs) {
            out = glyphs_text(out, run.glyphs, run.count);
        } else if (expand_tabs) {
            size_t spaces = static_cast<size_t>(run.end_column - run.column);
            std::memset(out, ' ', spaces);
            out += spaces;
        } else {
            *out++ = '\t';
        }
    }
    return out;
}

// A batch's text. Grown without clearing, and kept from batch to batch: a buffer that is
// cleared, or given back and taken anew, costs a page fault per 4 KiB of text. The ring of a
// large document's batches is asked of Linux as transparent huge pages: a fault and a page to
// give back per 2 MiB instead of 512, which made writing the 100 MB benchmark document as text
// about 5 ms faster, most of it at the end, where giving back 16 MB of small pages took 2 ms. A
// small document's one buffer keeps small pages, of which it touches a few.
struct FreeBytes {
    void operator()(unsigned char* bytes) const { std::free(bytes); }
};

struct TextBuffer {
    std::unique_ptr<unsigned char, FreeBytes> bytes;
    size_t capacity;
    size_t size;
    bool huge_pages;
};

// Room for the bytes of a batch of lines of about a hundred bytes, most of it never touched.
constexpr size_t FIRST_CAPACITY = size_t(4) << 20;
constexpr size_t HUGE_PAGE = size_t(2) << 20;

void make_room(TextBuffer* text, size_t room) {
    if (text->capacity - text->size >= room) return;
    size_t capacity = std::max({FIRST_CAPACITY, 2 * text->capacity, text->size + room});
    void* memory = nullptr;
    if (text->huge_pages) {
        capacity = (capacity + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
        memory = std::aligned_alloc(HUGE_PAGE, capacity);
#if defined(MADV_HUGEPAGE)
        if (memory) madvise(memory, capacity, MADV_HUGEPAGE);
#endif
    } else {
        memory = std::malloc(capacity);
    }
    if (!memory) throw std::bad_alloc();
    std::unique_ptr<unsigned char, FreeBytes> bytes(static_cast<unsigned char*>(memory));
    if (text->size) std::memcpy(bytes.get(), text->bytes.get(), text->size);
    text->bytes = std::move(bytes);
    text->capacity = capacity;
}

// The text of count lines from first, in text. Reads no line's next pointer past the
// count-th: while the document loads, the last line's may be being written.
void batch_text(TextBuffer* text, const LineNode* first, size_t count, bool crlf,
                bool expand_tabs) {
    text->size = 0;
    const LineNode* node = first;
    for (size_t i = 0; i < count; ++i) {
        if (i > 0) node = node->next;
        size_t length = std::strlen(node->text);
        make_room(text, line_room(length));
        unsigned char* start = text->bytes.get() + text->size;
        unsigned char* at = line_text(start, reinterpret_cast<const unsigned char*>(node->text),
                                      length, expand_tabs);
        if (crlf) *at++ = '\r';
        *at++ = '\n';
        text->size += static_cast<size_t>(at - start);
    }
}

// Where the text goes: the stream's file, written past stdio's buffer (emptied first) since a
// batch is megabytes; streams without a file (memory streams) take the text through stdio.
// Writing at the end of a regular file, the file system is asked for the blocks ahead of the
// writes, past the file's size, which the writes then move: writing into allocated blocks
// costs a third less than allocating them as the pages come (about ten milliseconds for the
// 180 MB of a large document). What is allocated past the last write is given back at the end.
struct TextSink {
    FILE* out;
    int descriptor; // -1 through stdio
    bool allocating;
    off_t at;        // the end of the file, when allocating
    off_t allocated; // blocks are asked for up to here
};

constexpr off_t ALLOCATE_AHEAD = off_t(16) << 20;

TextSink start_sink(FILE* out) {
    TextSink sink{out, fileno(out), false, 0, 0};
    struct stat info;
    if (sink.descriptor >= 0 && fstat(sink.descriptor, &info) == 0 && S_ISREG(info.st_mode) &&
        !(fcntl(sink.descriptor, F_GETFL) & O_APPEND) &&
        lseek(sink.descriptor, 0, SEEK_CUR) == info.st_size) {
        sink.allocating = true;
        sink.at = sink.allocated = info.st_size;
    }
    return sink;
}

bool put_text(TextSink* sink, const unsigned char* bytes, size_t size) {
    if (sink->descriptor < 0) return std::fwrite(bytes, 1, size, sink->out) == size;
    off_t end = sink->at + static_cast<off_t>(size);
    if (sink->allocating && end > sink->allocated) {
        off_t length = std::max(ALLOCATE_AHEAD, end - sink->allocated);
        // Where the file system cannot (or the disk has no room for all of it), the writes
        // allocate as they go and say themselves when there is no room.
        if (fallocate(sink->descriptor, FALLOC_FL_KEEP_SIZE, sink->allocated, length) == 0)
            sink->allocated += length;
        else
            sink->allocating = false;
    }
    while (size > 0) {
        ssize_t written = ::write(sink->descriptor, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        size -= static_cast<size_t>(written);
        sink->at += written;
    }
    return true;
}

// Gives back the blocks allocated past the end of the text.
bool finish_sink(TextSink* sink) {
    if (sink->allocated <= sink->at) return true;
    sink->allocated = sink->at;
    return ftruncate(sink->descriptor, sink->at) == 0;
}

// The end of writing the text, ok if it all went: the sink finished either way, the errno of
// the first failure kept.
bool finish_text(TextSink* sink, bool ok) {
    int error = errno;
    if (!finish_sink(sink) && ok) return false;
    if (!ok) {
        errno = error;
        return false;
    }
    return std::fflush(sink->out) == 0;
}

struct TextBatch {
    const LineNode* first;
    size_t count;
};

// The batches of a large document are converted by several threads, each batch into one of a
// ring of buffers, while one thread writes the converted ones in order: writing the text into
// the file, which alone costs about what converting it does, overlaps the conversion. Batches
// may be added while the threads run, as the document loads. Each side is woken only for what
// it waits for, one thread a batch: waking every thread for every batch cost the loading
// thread, which adds them, more than it saved.
struct TextPipeline {
    std::mutex lock;
    std::condition_variable work;          // the conversion threads: a batch added, a buffer free
    std::condition_variable converted_one; // the writer
    std::condition_variable written_one;   // the loading thread, when it is far ahead
    std::vector<TextBatch> batches;
    bool all_batches; // no more will be added
    std::vector<TextBuffer> ring;
    std::vector<bool> converted; // per batch
    size_t next;                 // the next batch a thread takes
    size_t written;              // the batches written so far
    bool stopped;                // writing failed: the threads stop
    int write_error;             // its errno, for the thread that reports it
    bool crlf, expand_tabs;
};

void convert_batches(TextPipeline* pipeline) {
    std::unique_lock<std::mutex> held(pipeline->lock);
    for (;;) {
        // A batch may take its buffer once the batch that last had it is written.
        pipeline->work.wait(held, [&] {
            return pipeline->stopped ||
                   (pipeline->all_batches && pipeline->next >= pipeline->batches.size()) ||
                   (pipeline->next < pipeline->batches.size() &&
                    pipeline->next < pipeline->written + pipeline->ring.size());
        });
        if (pipeline->stopped || pipeline->next >= pipeline->batches.size()) return;
        size_t b = pipeline->next++;
        TextBatch batch = pipeline->batches[b];
        held.unlock();
        batch_text(&pipeline->ring[b % pipeline->ring.size()], batch.first, batch.count,
                   pipeline->crlf, pipeline->expand_tabs);
        held.lock();
        pipeline->converted[b] = true;
        pipeline->converted_one.notify_one();
    }
}

// Writes the converted batches in order until the last; false when writing failed.
bool write_batches(TextPipeline* pipeline, TextSink* sink) {
    for (size_t b = 0;; ++b) {
        std::unique_lock<std::mutex> held(pipeline->lock);
        pipeline->converted_one.wait(held, [&] {
            return (b < pipeline->converted.size() && pipeline->converted[b]) ||
                   (pipeline->all_batches && b >= pipeline->batches.size());
        });
        if (b >= pipeline->converted.size() || !pipeline->converted[b]) return true;
        held.unlock();
        const TextBuffer& text = pipeline->ring[b % pipeline->ring.size()];
        bool ok = put_text(sink, text.bytes.get(), text.size);
        held.lock();
        pipeline->written = b + 1;
        pipeline->stopped = !ok;
        pipeline->written_one.notify_one();
        if (!ok) {
            pipeline->write_error = errno ? errno : EIO;
            pipeline->work.notify_all();
            return false;
        }
        pipeline->work.notify_one(); // its buffer is free
    }
}

// Adds batches to the pipeline; the last may be the final, shorter one. Returns false when
// writing has failed.
bool add_batches(TextPipeline* pipeline, const std::vector<TextBatch>& batches, bool last) {
    std::lock_guard<std::mutex> held(pipeline->lock);
    pipeline->batches.insert(pipeline->batches.end(), batches.begin(), batches.end());
    pipeline->converted.resize(pipeline->batches.size(), false);
    pipeline->all_batches = last;
    if (last) {
        pipeline->work.notify_all();
        pipeline->converted_one.notify_one();
    } else {
        for (size_t n = 0; n < batches.size(); ++n)
            pipeline->work.notify_one();
    }
    return !pipeline->stopped;
}

size_t conversion_threads() {
    return std::min<size_t>(std::max(1u, std::thread::hardware_concurrency()), MAX_THREADS);
}

// Starts the conversion threads of a pipeline whose text options are set.
void start_pipeline(TextPipeline* pipeline, std::vector<std::thread>* helpers) {
    size_t threads = conversion_threads();
    pipeline->ring.resize(threads * 2);
    for (TextBuffer& buffer : pipeline->ring)
        buffer.huge_pages = true;
    for (size_t t = 0; t < threads; ++t)
        helpers->emplace_back(convert_batches, pipeline);
}

// The document's lines cut into batches, from after the line last (or from the head).
struct BatchCutter {
    const LineNode* last;  // the last line put into a batch
    const LineNode* first; // the first line of the batch being gathered, or null
    size_t count;          // its lines so far
};

void cut_batches(BatchCutter* cutter, const LineList* document, std::vector<TextBatch>* batches) {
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
    if (cutter->first) batches->push_back({cutter->first, cutter->count});
    cutter->first = nullptr;
    cutter->count = 0;
}

// Blocks of written lines kept for the loader: the lines of a ring of batches span about six.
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
    bool written; // what the writer returned
    BatchCutter cutter;
};

// The lines written are done with: their blocks go back, to be filled again by the loader.
// The loader waits while it is more than two rings of batches ahead of the writer, so the text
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
                   pipeline.batches.size() - pipeline.written <= 2 * pipeline.ring.size();
        });
        if (pipeline.written < pipeline.batches.size())
            keep = pipeline.batches[pipeline.written].first;
        else
            keep = loading->cutter.first ? loading->cutter.first : loading->cutter.last;
    }
    if (keep) release_lines_before(loading->document, keep);
}

bool hand_over_lines(void* context, uint64_t bytes_read, uint64_t) {
    auto* loading = static_cast<LoadingText*>(context);
    if (loading->helpers.empty()) {
        // A small document is loaded whole first: threads cost more than they gain there.
        if (bytes_read < STREAM_AFTER_BYTES) return true;
        loading->sink = start_sink(loading->out);
        start_pipeline(&loading->pipeline, &loading->helpers);
        loading->writer = std::thread(
            [loading] { loading->written = write_batches(&loading->pipeline, &loading->sink); });
    }
    std::vector<TextBatch> batches;
    cut_batches(&loading->cutter, loading->document, &batches);
    // A failed write ends the load too, at the next batch.
    if (!batches.empty() && !add_batches(&loading->pipeline, batches, false)) return false;
    release_written_lines(loading);
    return true;
}

void join_helpers(std::vector<std::thread>* helpers) {
    for (std::thread& helper : *helpers)
        helper.join();
    helpers->clear();
}

} // namespace

bool write_text(FILE* out, const LineList* document, bool crlf, bool expand_tabs) {
    if (std::fflush(out) != 0) return false;
    BatchCutter cutter{};
    std::vector<TextBatch> batches;
    cut_batches(&cutter, document, &batches);
    cut_last_batch(&cutter, &batches);
    TextSink sink = start_sink(out);
    bool ok = true;
    if (batches.size() < 4 || conversion_threads() < 2) {
        TextBuffer text{};
        for (size_t b = 0; ok && b < batches.size(); ++b) {
            batch_text(&text, batches[b].first, batches[b].count, crlf, expand_tabs);
            ok = put_text(&sink, text.bytes.get(), text.size);
        }
    } else {
        TextPipeline pipeline{};
        pipeline.crlf = crlf;
        pipeline.expand_tabs = expand_tabs;
        std::vector<std::thread> helpers;
        start_pipeline(&pipeline, &helpers);
        add_batches(&pipeline, batches, true);
        ok = write_batches(&pipeline, &sink);
        join_helpers(&helpers);
        if (!ok) errno = pipeline.write_error;
    }
    return finish_text(&sink, ok);
}

bool write_text_while_loading(FILE* out, LineList* document, const char* path, bool crlf,
                              bool expand_tabs, LoadResult* loaded) {
    if (std::fflush(out) != 0) return false;
    LoadingText loading{};
    loading.document = document;
    loading.out = out;
    loading.pipeline.crlf = crlf;
    loading.pipeline.expand_tabs = expand_tabs;
    int32_t kept_before = keep_released_blocks(KEPT_BLOCKS);
    *loaded = load_document(document, path, hand_over_lines, &loading);
    keep_released_blocks(kept_before);
    if (loading.helpers.empty()) {
        // Read in one go: written as a loaded document.
        return *loaded != LOAD_COMPLETE || write_text(out, document, crlf, expand_tabs);
    }
    std::vector<TextBatch> batches;
    if (*loaded == LOAD_COMPLETE) {
        cut_batches(&loading.cutter, document, &batches);
        cut_last_batch(&loading.cutter, &batches);
    }
    add_batches(&loading.pipeline, batches, true);
    loading.writer.join();
    join_helpers(&loading.helpers);
    if (!loading.written) errno = loading.pipeline.write_error;
    return finish_text(&loading.sink, loading.written);
}

std::string convert_txt_while_loading(const char* path, LineList* document, LoadResult* loaded,
                                      const ConvertOptions& options, OutputFiles* outputs) {
    std::string error;
    FILE* out = open_output(outputs, 0, &error);
    if (!out) return error;
    errno = 0;
    if (!write_text_while_loading(out, document, path, options.crlf, options.expand_tabs, loaded))
        return std::strerror(errno ? errno : EIO);
    return "";
}
