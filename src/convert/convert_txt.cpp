// txt: the document as UTF-8 text, its markup removed by the same walk the renderer draws by.
#include "convert/convert_format.h"

#include "render/cp866_unicode.h"
#include "render/line_markup.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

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
// dependent moves that bounds the conversion's speed.
std::vector<uint64_t> make_pair_table() {
    std::vector<uint64_t> pairs(256 * 256);
    for (int second = 0; second < 256; ++second)
        for (int first = 0; first < 256; ++first) {
            const Utf8Char& a = UTF8.chars[first];
            const Utf8Char& b = UTF8.chars[second];
            unsigned char bytes[8] = {};
            std::memcpy(bytes, a.bytes, a.length);
            std::memcpy(bytes + a.length, b.bytes, b.length);
            bytes[7] = static_cast<unsigned char>(a.length + b.length);
            std::memcpy(&pairs[static_cast<size_t>(first + 256 * second)], bytes, 8);
        }
    return pairs;
}

const std::vector<uint64_t> UTF8_PAIRS = make_pair_table();

constexpr size_t BATCH_LINES = 8192;
constexpr size_t MAX_THREADS = 8;

// The most a line of length bytes can take: a tab expanded is 8 bytes, every other byte at most
// 3, then the line end and the padding of the last character's move.
size_t line_room(size_t length) {
    return 8 * length + 2 + 4;
}

// The line's text at out; returns the end of what was written.
unsigned char* line_text(unsigned char* out, const unsigned char* bytes, size_t length,
                         bool expand_tabs) {
    LineWalk walk = start_line_walk(bytes, length);
    LineRun run;
    while (next_line_run(&walk, &run)) {
        if (!run.glyphs) {
            if (expand_tabs) {
                size_t spaces = static_cast<size_t>(run.end_column - run.column);
                std::memset(out, ' ', spaces);
                out += spaces;
            } else {
                *out++ = '\t';
            }
            continue;
        }
        size_t k = 0;
        for (; k + 1 < run.count; k += 2) {
            uint64_t pair = UTF8_PAIRS[run.glyphs[k] + 256u * run.glyphs[k + 1]];
            unsigned char packed[8];
            std::memcpy(packed, &pair, 8);
            std::memcpy(out, packed, 8);
            out += packed[7];
        }
        if (k < run.count) {
            const Utf8Char& u = UTF8.chars[run.glyphs[k]];
            std::memcpy(out, u.bytes, 4);
            out += u.length;
        }
    }
    return out;
}

// The text of count lines from first, appended to text.
void batch_text(std::vector<unsigned char>* text, const LineNode* first, size_t count, bool crlf,
                bool expand_tabs) {
    size_t used = 0;
    const LineNode* node = first;
    for (size_t i = 0; i < count && node; ++i, node = node->next) {
        size_t length = std::strlen(node->text);
        if (text->size() - used < line_room(length))
            text->resize(std::max(2 * text->size(), used + line_room(length)));
        unsigned char* at = text->data() + used;
        at = line_text(at, reinterpret_cast<const unsigned char*>(node->text), length, expand_tabs);
        if (crlf) *at++ = '\r';
        *at++ = '\n';
        used = static_cast<size_t>(at - text->data());
    }
    text->resize(used);
}

// Writes size bytes at once to the stream's file, past stdio's buffer (emptied first): a
// batch is megabytes. Streams without a file (memory streams) take them through stdio.
bool put_text(FILE* out, const unsigned char* bytes, size_t size) {
    int descriptor = fileno(out);
    if (descriptor < 0) return std::fwrite(bytes, 1, size, out) == size;
    while (size > 0) {
        ssize_t written = ::write(descriptor, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// The batches of a large document are converted by several threads, each batch into one of a
// ring of buffers, while this thread writes the converted ones in order: writing the text
// into the file, which alone costs about what converting it does, overlaps the conversion.
struct TextPipeline {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<const LineNode*> batches; // each batch's first line
    std::vector<std::vector<unsigned char>> ring;
    std::vector<bool> converted; // per batch
    size_t next;                 // the next batch a thread takes
    size_t written;              // the batches written so far
    bool stopped;                // writing failed: the threads stop
};

void convert_batches(TextPipeline* pipeline, bool crlf, bool expand_tabs) {
    std::unique_lock<std::mutex> held(pipeline->lock);
    for (;;) {
        // A batch may take its buffer once the batch that last had it is written.
        pipeline->changed.wait(held, [&] {
            return pipeline->stopped || pipeline->next >= pipeline->batches.size() ||
                   pipeline->next < pipeline->written + pipeline->ring.size();
        });
        if (pipeline->stopped || pipeline->next >= pipeline->batches.size()) return;
        size_t b = pipeline->next++;
        held.unlock();
        batch_text(&pipeline->ring[b % pipeline->ring.size()], pipeline->batches[b], BATCH_LINES,
                   crlf, expand_tabs);
        held.lock();
        pipeline->converted[b] = true;
        pipeline->changed.notify_all();
    }
}

} // namespace

bool write_text(FILE* out, const LineList* document, bool crlf, bool expand_tabs) {
    if (std::fflush(out) != 0) return false;
    TextPipeline pipeline{};
    size_t line = 0;
    for (const LineNode* node = document->head; node; node = node->next, ++line)
        if (line % BATCH_LINES == 0) pipeline.batches.push_back(node);
    size_t threads =
        std::min<size_t>(std::max(1u, std::thread::hardware_concurrency()), MAX_THREADS);
    if (pipeline.batches.size() < 4 || threads < 2) {
        std::vector<unsigned char> text;
        for (const LineNode* first : pipeline.batches) {
            batch_text(&text, first, BATCH_LINES, crlf, expand_tabs);
            if (!put_text(out, text.data(), text.size())) return false;
        }
        return std::fflush(out) == 0;
    }
    pipeline.ring.resize(threads * 2);
    pipeline.converted.assign(pipeline.batches.size(), false);
    std::vector<std::thread> helpers;
    for (size_t t = 0; t < threads; ++t)
        helpers.emplace_back(convert_batches, &pipeline, crlf, expand_tabs);
    bool ok = true;
    for (size_t b = 0; b < pipeline.batches.size() && ok; ++b) {
        std::unique_lock<std::mutex> held(pipeline.lock);
        pipeline.changed.wait(held, [&] { return bool(pipeline.converted[b]); });
        held.unlock();
        const std::vector<unsigned char>& text = pipeline.ring[b % pipeline.ring.size()];
        ok = put_text(out, text.data(), text.size());
        held.lock();
        pipeline.written = b + 1;
        pipeline.stopped = !ok;
        pipeline.changed.notify_all();
    }
    for (std::thread& helper : helpers)
        helper.join();
    return ok && std::fflush(out) == 0;
}

std::string convert_txt(const ConvertSource& source, const ConvertOptions& options,
                        OutputFiles* outputs) {
    std::string error;
    FILE* out = open_output(outputs, 0, &error);
    if (!out) return error;
    if (!write_text(out, source.document, options.crlf, options.expand_tabs))
        return std::strerror(errno ? errno : EIO);
    return "";
}
