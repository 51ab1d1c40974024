// txt: the text of a chunk of lines, the markup removed by the same walk the renderer draws by.
#include "convert/txt/text_buffer.h"

#include "convert/txt/utf8_text.h"
#include "render/line_markup.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <sys/mman.h>

namespace {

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

// Room for the bytes of a chunk of lines of about a hundred bytes, most of it never touched.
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

} // namespace

void chunk_text(TextBuffer* text, const LineNode* first, size_t count, bool crlf,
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
