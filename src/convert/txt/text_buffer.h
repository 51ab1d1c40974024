// txt: a chunk of lines' text, in a buffer that grows and is kept from chunk to chunk.
#pragma once

#include "document/line_list.h"

#include <cstddef>
#include <cstdlib>
#include <memory>

// A chunk's text. Grown without clearing, and kept from chunk to chunk: a buffer that is
// cleared, or given back and taken anew, costs a page fault per 4 KiB of text. The ring of a
// large document's chunks is asked of Linux as transparent huge pages: a fault and a page to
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

// The text of count lines from first, in text. Reads no line's next pointer past the
// count-th: while the document loads, the last line's may be being written.
void chunk_text(TextBuffer* text, const LineNode* first, size_t count, bool crlf, bool expand_tabs);
