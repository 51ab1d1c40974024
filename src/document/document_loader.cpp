// load_document: reads a file in binary, translates the C runtime's text mode itself and keeps
// the lines that runtime's 511-byte fgets chunks give.
//
// The lines are those a loop of fgets into a 512-byte buffer gives, in text mode: each chunk
// is at most 511 bytes and ends after the first line feed within that limit. A chunk is kept
// as a line only when it ends with its line feed, holds no NUL and does not begin with the
// hidden-line code 0xFF 0xE8. Text mode turns CR LF into LF (a lone CR stays a byte of its
// line) and ends the text at the first Ctrl+Z. The file is read in large blocks and cut into
// those same chunks here, which is several times cheaper than calling fgets per line: a scan
// 16 bytes at a time finds each line's end, and a CR LF pair is recognised there rather than
// translated byte by byte. The same code runs on Windows and natively, from a file or (for tests
// and fuzzing) from memory.
#include "document/document_file.h"
#include "document/line_blocks.h"

#include <cstdlib>
#include <cstring>
#if defined(_WIN32)
#include <malloc.h>
#endif
#if defined(__SSE2__) || (defined(__GNUC__) && defined(__i386__))
// The scans below use SSE2: always natively on x86-64; in the 32-bit Windows program when the
// processor has it (from the Pentium 4 on), which is asked once per load.
#define LOADER_SSE2 1
#include <emmintrin.h>
#if defined(__SSE2__)
#define SSE2_FUNCTION inline
#else
#define SSE2_FUNCTION __attribute__((target("sse2")))
#endif
#endif

namespace {

constexpr size_t CHUNK_LIMIT = 511; // fgets into 512 bytes keeps room for the NUL
// Room in front of each read for the bytes of a chunk the previous read cut, so that every
// chunk lies whole in one stretch of the buffer. One page keeps the reads page-aligned.
constexpr size_t CARRY_ROOM = 4096;
constexpr unsigned char CTRL_Z = 0x1A;
// Bytes after each read that the line scan and the line copy may touch past its end: they
// work 16 bytes at a time.
constexpr size_t SLACK = 64;

// Where the bytes come from: the open file, or else the bytes in memory; read in reads of at
// most read_size bytes.
struct ByteSource {
    DocumentFile* file;
    const char* next; // in memory: the bytes not yet read
    uint64_t left;
    uint64_t size;
    size_t read_size;
};

// Up to room bytes into into; 0 at the end.
size_t read_source(ByteSource& source, char* into, size_t room) {
    if (source.file) return read_document_file(source.file, into, room);
    size_t got = source.left < room ? static_cast<size_t>(source.left) : room;
    if (got) std::memcpy(into, source.next, got);
    source.next += got;
    source.left -= got;
    return got;
}

struct LoadState {
    LineList* list;
    LineNode* tail;
    LineBlock* block;
    bool out_of_memory;
    bool may_hold_nul; // whether the text being cut has a NUL anywhere
    bool sse2;         // whether the processor has SSE2
};

// Copies length bytes and up to 15 more: lines are short, and a library call per line costs
// more than the copy itself.
inline void copy_line(char* to, const char* from, size_t length) {
    for (size_t k = 0; k < length; k += 16)
        std::memcpy(to + k, from + k, 16);
}

void append_line(LoadState& state, const char* bytes, size_t length) {
    LineBlock* block = state.block;
    // Room for the text, its NUL and what the copy writes past them, below the new node.
    if (!block ||
        block->text_end + length + 16 > reinterpret_cast<char*>(block->first - block->count)) {
        block = allocate_line_block();
        if (!block) {
            state.out_of_memory = true;
            return;
        }
        state.block = block;
    }
    char* text = block->text_end;
    copy_line(text, bytes, length);
    text[length] = '\0';
    LineNode* node = block->first - block->count;
    node->text = text;
    node->next = nullptr;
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

#if defined(LOADER_SSE2)
// The first line feed among the span bytes at pos, or null, 16 bytes at a time: for lines of a
// few dozen bytes a library call per line costs as much as its scan (and the 32-bit runtime's
// memchr under Wine goes byte by byte). Reads up to 15 bytes past the span.
SSE2_FUNCTION const char* find_line_feed_sse2(const char* pos, size_t span) {
    const __m128i line_feeds = _mm_set1_epi8('\n');
    for (size_t k = 0; k < span; k += 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pos + k));
        unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, line_feeds)));
        if (span - k < 16) hits &= (1u << (span - k)) - 1;
        if (hits) return pos + k + __builtin_ctz(hits);
    }
    return nullptr;
}

// Where the text of the size bytes at text ends (its first Ctrl+Z, else text + size), and
// whether a NUL comes before that, in one pass.
SSE2_FUNCTION const char* find_text_end_sse2(const char* text, size_t size, bool* has_nul) {
    const __m128i ctrl_z = _mm_set1_epi8(static_cast<char>(CTRL_Z));
    const __m128i zero = _mm_setzero_si128();
    __m128i nuls = zero;
    size_t k = 0;
    for (; k + 16 <= size; k += 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + k));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, ctrl_z))) break;
        nuls = _mm_or_si128(nuls, _mm_cmpeq_epi8(bytes, zero));
    }
    *has_nul = _mm_movemask_epi8(nuls) != 0;
    for (; k < size; ++k) {
        if (static_cast<unsigned char>(text[k]) == CTRL_Z) return text + k;
        *has_nul = *has_nul || text[k] == '\0';
    }
    return text + size;
}
#endif

inline const char* find_line_feed(const LoadState& state, const char* pos, size_t span) {
#if defined(LOADER_SSE2)
    if (state.sse2) return find_line_feed_sse2(pos, span);
#endif
    (void)state;
    return static_cast<const char*>(std::memchr(pos, '\n', span));
}

const char* find_text_end(const LoadState& state, const char* text, size_t size, bool* has_nul) {
#if defined(LOADER_SSE2)
    if (state.sse2) return find_text_end_sse2(text, size, has_nul);
#endif
    (void)state;
    const char* end = static_cast<const char*>(std::memchr(text, CTRL_Z, size));
    if (!end) end = text + size;
    *has_nul = std::memchr(text, '\0', static_cast<size_t>(end - text)) != nullptr;
    return end;
}

// Cuts [pos, end) into the chunks fgets would return and takes those that end with a line
// feed. A chunk that may go on past end is left uncut unless the text ends there; returns where
// the uncut bytes begin. Those are fewer than CHUNK_LIMIT + 1, so they fit in front of the next
// read.
const char* cut_chunks(LoadState& state, const char* pos, const char* end, bool text_ends) {
    while (pos < end && !state.out_of_memory) {
        size_t available = static_cast<size_t>(end - pos);
        // One byte more than a chunk: a CR LF pair after 510 bytes still ends within it.
        size_t span = available < CHUNK_LIMIT + 1 ? available : CHUNK_LIMIT + 1;
        const char* lf = find_line_feed(state, pos, span);
        if (lf) {
            size_t length = static_cast<size_t>(lf - pos);
            // Text mode's CR LF: the CR belongs to the line end. A CR before it (CR CR LF)
            // stays, as does a CR followed by anything else.
            if (length > 0 && lf[-1] == '\r') --length;
            if (length < CHUNK_LIMIT) {
                take_line(state, pos, length);
                pos = lf + 1;
                continue;
            }
        } else if (available <= CHUNK_LIMIT) {
            // Too short to be a chunk of its own yet: the next read may finish it, or pair a
            // CR at its end with a line feed.
            return text_ends ? end : pos;
        }
        // A full chunk without its line feed: dropped, as is every piece of a long line but
        // its last. Its 511 bytes hold no CR LF pair, so they are 511 chunk bytes.
        pos += CHUNK_LIMIT;
    }
    return pos;
}

char* allocate_read_buffer(size_t size) {
    // Page-aligned: the kernel's copy into an unaligned buffer is much slower.
#if defined(_WIN32)
    return static_cast<char*>(_aligned_malloc(size, 4096));
#else
    return static_cast<char*>(std::aligned_alloc(4096, (size + 4095) & ~size_t(4095)));
#endif
}

void release_read_buffer(char* buffer) {
#if defined(_WIN32)
    _aligned_free(buffer);
#else
    std::free(buffer);
#endif
}

LoadResult load_lines(LineList* list, ByteSource& source, LoadProgress progress,
                      void* progress_context) {
    char* buffer = allocate_read_buffer(CARRY_ROOM + source.read_size + SLACK);
    if (!buffer) return LOAD_OUT_OF_MEMORY;
    void* headroom = hold_headroom();

    LoadState state{};
    state.list = list;
#if defined(__SSE2__)
    state.sse2 = true;
#elif defined(LOADER_SSE2)
    state.sse2 = __builtin_cpu_supports("sse2");
#endif
    char* text = buffer + CARRY_ROOM;
    size_t carried = 0;
    bool text_ends = false;
    bool stopped = false;
    uint64_t bytes_read = 0;
    while (!text_ends && !state.out_of_memory && !stopped) {
        // A read error ends the file like its end: the lines read so far stay.
        size_t got = read_source(source, text, source.read_size);
        bytes_read += got;
        bool nul_read = false;
        const char* end = find_text_end(state, text, got, &nul_read);
        // Text mode ends the file at Ctrl+Z.
        text_ends = got == 0 || end < text + got;
        const char* begin = text - carried;
        state.may_hold_nul = nul_read || std::memchr(begin, '\0', carried);
        const char* rest = cut_chunks(state, begin, end, text_ends);
        if (state.out_of_memory) break;
        carried = static_cast<size_t>(end - rest);
        std::memmove(text - carried, rest, carried);
        if (progress && got > 0 && !text_ends &&
            !progress(progress_context, bytes_read, source.size))
            stopped = true;
    }
    release_headroom(headroom);
    release_read_buffer(buffer);
    if (state.out_of_memory) return LOAD_OUT_OF_MEMORY;
    return stopped ? LOAD_STOPPED : LOAD_COMPLETE;
}

} // namespace

LoadResult load_document(LineList* list, const char* path, LoadProgress progress,
                         void* progress_context) {
    DocumentFile file;
    if (!open_document_file(&file, path)) return LOAD_NOT_OPENED;
    ByteSource source{&file, nullptr, 0, file.size, LOAD_READ_SIZE};
    LoadResult result = load_lines(list, source, progress, progress_context);
    close_document_file(&file);
    return result;
}

LoadResult load_document_bytes(LineList* list, const char* bytes, size_t size, size_t read_size,
                               LoadProgress progress, void* progress_context) {
    if (read_size == 0 || read_size > LOAD_READ_SIZE) read_size = LOAD_READ_SIZE;
    ByteSource source{nullptr, bytes, size, size, read_size};
    return load_lines(list, source, progress, progress_context);
}
