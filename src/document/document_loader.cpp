// load_document: reads a file as the C runtime's 511-byte line chunks and keeps the lines.
//
// The lines are those a loop of fgets into a 512-byte buffer gives, in text mode: each chunk
// is at most 511 bytes and ends after the first line feed within that limit. A chunk is kept
// as a line only when it ends with its line feed, holds no NUL and does not begin with the
// hidden-line code 0xFF 0xE8. The file is read in large blocks and cut into those same chunks
// here, which is several times cheaper than calling fgets per line: a memchr per line finds
// its end, and CR LF pairs are recognised there rather than translated byte by byte.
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
// Room in front of each read for the bytes of a chunk the previous read cut, so that every
// chunk lies whole in one stretch of the buffer. One page keeps the reads page-aligned.
constexpr size_t CARRY_ROOM = 4096;
constexpr unsigned char CTRL_Z = 0x1A;

#if defined(_WIN32)
// The C runtime's text mode has turned CR LF into LF already; a CR still before an LF is a byte
// of the line (CR CR LF arrives as CR LF).
constexpr bool PAIR_CR_WITH_LF = false;
#else
// Read in binary, so CR LF is translated here: a CR right before an LF belongs to the line end
// and the rest of the text mode rules follow from that (a lone CR stays a byte of its line).
constexpr bool PAIR_CR_WITH_LF = true;
#endif

struct LoadState {
    LineList* list;
    LineNode* tail;
    LineBlock* block;
    bool out_of_memory;
    bool may_hold_nul; // whether the text being cut has a NUL anywhere
};

void append_line(LoadState& state, const char* bytes, size_t length) {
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

// A chunk that ended with its line feed, given as its bytes before the line end.
void take_line(LoadState& state, const char* bytes, size_t length) {
    // At length 1 the second byte of the chunk is its line feed, never 0xE8.
    if (length >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xE8)
        return;
    if (state.may_hold_nul && std::memchr(bytes, '\0', length)) return;
    append_line(state, bytes, length);
}

// Cuts [pos, end) into the chunks fgets would return and takes those that end with a line
// feed. A chunk that may go on past end is left uncut unless the file ends there; returns where
// the uncut bytes begin.
const char* cut_chunks(LoadState& state, const char* pos, const char* end, bool file_ends) {
    while (pos < end && !state.out_of_memory) {
        size_t available = static_cast<size_t>(end - pos);
        // One byte more than a chunk: a CR LF pair after 510 bytes still ends within it.
        size_t span = available < CHUNK_LIMIT + 1 ? available : CHUNK_LIMIT + 1;
        const char* lf = static_cast<const char*>(std::memchr(pos, '\n', span));
        if (lf) {
            size_t length = static_cast<size_t>(lf - pos);
            if (PAIR_CR_WITH_LF && length > 0 && lf[-1] == '\r') --length;
            if (length < CHUNK_LIMIT) {
                take_line(state, pos, length);
                pos = lf + 1;
                continue;
            }
        } else if (available <= CHUNK_LIMIT) {
            // Too short to be a chunk of its own yet: the next read may finish it.
            return file_ends ? end : pos;
        }
        // A full chunk without its line feed: dropped, as is every piece of a long line but
        // its last. Its 511 bytes hold no CR LF pair, so they are 511 chunk bytes.
        pos += CHUNK_LIMIT;
    }
    return pos;
}

char* allocate_read_buffer() {
    // Page-aligned: the kernel's copy into an unaligned buffer is much slower.
#if defined(_WIN32)
    return static_cast<char*>(_aligned_malloc(CARRY_ROOM + READ_SIZE, 4096));
#else
    return static_cast<char*>(std::aligned_alloc(4096, CARRY_ROOM + READ_SIZE));
#endif
}

void release_read_buffer(char* buffer) {
#if defined(_WIN32)
    _aligned_free(buffer);
#else
    std::free(buffer);
#endif
}

} // namespace

LoadResult load_document(LineList* list, const char* path, LoadProgress progress,
                         void* progress_context) {
#if defined(_WIN32)
    FILE* file = std::fopen(path, "r"); // the runtime's text mode does the CR LF translation
#else
    FILE* file = std::fopen(path, "rb");
#endif
    if (!file) return LOAD_NOT_OPENED;
    char* buffer = allocate_read_buffer();
    if (!buffer) {
        std::fclose(file);
        return LOAD_OUT_OF_MEMORY;
    }
    std::setvbuf(file, nullptr, _IONBF, 0);

    LoadState state{};
    state.list = list;
    char* text = buffer + CARRY_ROOM;
    size_t carried = 0;
    bool file_ends = false;
    bool stopped = false;
    uint64_t bytes_read = 0;
    while (!file_ends && !state.out_of_memory && !stopped) {
        // A read error ends the file like its end: the lines read so far stay.
        size_t got = std::fread(text, 1, READ_SIZE, file);
        bytes_read += got;
        const char* end = text + got;
        file_ends = got == 0;
#if !defined(_WIN32)
        // Text mode ends the file at Ctrl+Z.
        if (const void* z = std::memchr(text, CTRL_Z, got)) {
            end = static_cast<const char*>(z);
            file_ends = true;
        }
#endif
        const char* begin = text - carried;
        state.may_hold_nul = std::memchr(begin, '\0', static_cast<size_t>(end - begin));
        const char* rest = cut_chunks(state, begin, end, file_ends);
        if (state.out_of_memory) break;
        carried = static_cast<size_t>(end - rest);
        std::memmove(text - carried, rest, carried);
        if (progress && !file_ends && !progress(progress_context, bytes_read, 0)) stopped = true;
    }
    release_read_buffer(buffer);
    std::fclose(file);
    if (state.out_of_memory) return LOAD_OUT_OF_MEMORY;
    return stopped ? LOAD_STOPPED : LOAD_COMPLETE;
}
