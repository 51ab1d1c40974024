// load_document: reads a file as the C runtime's 511-byte line chunks and keeps the lines.
//
// The lines are those a loop of fgets into a 512-byte buffer gives, in text mode: each chunk
// is at most 511 bytes and ends after the first line feed within that limit. A chunk is kept
// as a line only when it ends with its line feed, holds no NUL and does not begin with the
// hidden-line code 0xFF 0xE8. The file is read in large blocks and cut into those same chunks
// here, which is several times cheaper than calling fgets per line.
#include "document/line_blocks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#if defined(_WIN32)
#include <malloc.h>
#endif

namespace {

constexpr size_t CHUNK_LIMIT = 511; // fgets into 512 bytes keeps room for the NUL
constexpr size_t READ_SIZE = size_t(1) << 18;
constexpr unsigned char CTRL_Z = 0x1A;

struct LoadState {
    LineList* list;
    LineNode* tail;
    LineBlock* block;
    bool out_of_memory;
    char partial[CHUNK_LIMIT + 1]; // a chunk cut by the end of a read
    size_t partial_length;
    bool carried_cr;  // a CR ended the previous read; its meaning depends on the next byte.
                      // One left at the end of the file is in an unterminated chunk, dropped.
    bool end_of_text; // text mode stops at Ctrl+Z
};

void append_line(LoadState& state, const char* bytes, size_t length)
{
    LineBlock* block = state.block;
    if (!block ||
        block->text_end + length + 1 > reinterpret_cast<char*>(block->first - block->count)) {
        block = allocate_line_block();
        if (!block) {
            state.out_of_memory = true;
            return;
        }
        state.block = block;
    }
    LineNode* node = block->first - block->count;
    node->text = block->text_end;
    node->next = nullptr;
    std::memcpy(node->text, bytes, length);
    node->text[length] = '\0';
    block->text_end += length + 1;
    block->last = node;
    ++block->count;
    if (state.tail)
        state.tail->next = node;
    else
        state.list->head = node;
    state.tail = node;
}

// A whole chunk whose last byte is its line feed.
void take_chunk(LoadState& state, const char* chunk, size_t length)
{
    if (length >= 2 && static_cast<unsigned char>(chunk[0]) == 0xFF &&
        static_cast<unsigned char>(chunk[1]) == 0xE8)
        return;
    if (std::memchr(chunk, '\0', length - 1)) return;
    append_line(state, chunk, length - 1);
}

// Cuts translated text into chunks; bytes of a chunk that is not complete at the end are kept
// in state.partial for the next call.
void cut_chunks(LoadState& state, const char* pos, const char* end)
{
    while (pos < end && !state.out_of_memory) {
        size_t room = CHUNK_LIMIT - state.partial_length;
        size_t available = static_cast<size_t>(end - pos);
        size_t span = available < room ? available : room;
        const char* lf = static_cast<const char*>(std::memchr(pos, '\n', span));
        if (lf) {
            size_t taken = static_cast<size_t>(lf - pos) + 1;
            if (state.partial_length == 0) {
                take_chunk(state, pos, taken);
            } else {
                std::memcpy(state.partial + state.partial_length, pos, taken);
                take_chunk(state, state.partial, state.partial_length + taken);
                state.partial_length = 0;
            }
            pos += taken;
        } else if (available >= room) {
            // A full chunk without a line feed: dropped, as is every piece of a long line
            // but its last.
            state.partial_length = 0;
            pos += room;
        } else {
            std::memcpy(state.partial + state.partial_length, pos, available);
            state.partial_length += available;
            pos = end;
        }
    }
}

#if !defined(_WIN32)
// What the Windows C runtime's text mode does to bytes read from a file: CR LF becomes LF, a
// CR not followed by LF stays, and Ctrl+Z ends the file. text has one spare byte before it for
// a CR carried over from the previous read. Returns the translated length, written in place
// from text - 1 onwards; *start receives where it begins.
size_t translate_text_mode(LoadState& state, char* text, size_t length, char** start)
{
    char* out = text - 1;
    *start = out;
    const char* in = text;
    const char* end = text + length;
    if (state.carried_cr) {
        state.carried_cr = false;
        if (in == end || *in != '\n') *out++ = '\r';
    }
    while (in < end) {
        char c = *in++;
        if (static_cast<unsigned char>(c) == CTRL_Z) {
            state.end_of_text = true;
            break;
        }
        if (c == '\r') {
            if (in == end) {
                state.carried_cr = true;
                break;
            }
            if (*in == '\n') continue;
        }
        *out++ = c;
    }
    return static_cast<size_t>(out - *start);
}
#endif

char* allocate_read_buffer()
{
    // Page-aligned: the kernel's copy into an unaligned buffer is much slower.
#if defined(_WIN32)
    return static_cast<char*>(_aligned_malloc(READ_SIZE + 4096, 4096));
#else
    return static_cast<char*>(std::aligned_alloc(4096, READ_SIZE + 4096));
#endif
}

void release_read_buffer(char* buffer)
{
#if defined(_WIN32)
    _aligned_free(buffer);
#else
    std::free(buffer);
#endif
}

} // namespace

void load_document(LineList* list, const char* path)
{
#if defined(_WIN32)
    FILE* file = std::fopen(path, "r"); // the runtime's text mode does the CR LF translation
#else
    FILE* file = std::fopen(path, "rb");
#endif
    if (!file) return;
    char* buffer = allocate_read_buffer();
    if (!buffer) {
        std::fclose(file);
        return;
    }
    std::setvbuf(file, nullptr, _IONBF, 0);

    LoadState state{};
    state.list = list;
    // The read lands one page in, leaving room in front for a carried CR.
    char* text = buffer + 4096;
    while (!state.out_of_memory && !state.end_of_text) {
        size_t got = std::fread(text, 1, READ_SIZE, file);
        if (got == 0) break; // end of file or a read error: keep what was read
#if defined(_WIN32)
        cut_chunks(state, text, text + got);
#else
        char* start = nullptr;
        size_t length = translate_text_mode(state, text, got, &start);
        cut_chunks(state, start, start + length);
#endif
    }
    release_read_buffer(buffer);
    std::fclose(file);
}
