// load_document: reads a file in binary, translates the C runtime's text mode itself and keeps
// the lines that runtime's 511-byte fgets chunks give.
//
// The lines are those a loop of fgets into a 512-byte buffer gives, in text mode: each chunk
// is at most 511 bytes and ends after the first line feed within that limit. A chunk is kept
// as a line only when it ends with its line feed, holds no NUL and does not begin with the
// hidden-line code 0xFF 0xE8. Text mode turns CR LF into LF (a lone CR stays a byte of its
// line) and ends the text at the first Ctrl+Z. The file is read in large blocks straight into
// the storage the lines are kept in and cut into those same chunks there, which is several times
// cheaper than calling fgets per line: the line feeds of each window of the text are found in
// one vector pass, and a CR LF pair is recognised at its line feed rather than translated byte by
// byte. The same code runs on Windows and natively, from a file or (for tests and fuzzing) from
// memory.
#include "document/document_loader.h"
#include "document/load_feed.h"

#include "document/block_readying.h"
#include "document/document_file.h"
#include "document/line_blocks.h"
#include "document/test_knobs.h"
#include "document/vector_scans.h"

#include <cstring>
#include <new>

namespace {

constexpr size_t CHUNK_LIMIT = 511; // fgets into 512 bytes keeps room for the NUL
constexpr unsigned char CTRL_Z = 0x1A;
// Bytes after the data read that the line scans may touch past its end: they read up to a word
// (64 bytes natively) past it.
constexpr size_t SLACK = 64;
// Below this much room a block takes no more reads: the few bytes left are not worth a call.
// (A block of a test build's small size takes smaller reads.)
constexpr size_t MIN_READ = LINE_BLOCK_SIZE / 4 < 4096 ? LINE_BLOCK_SIZE / 4 : 4096;
// A whole line of more bytes goes on in the next line. The bytes a block is given to cut are
// the line being cut and a read of three quarters of the room above it: with this bound they
// and the nodes of a window still fit in a fresh block.
constexpr size_t WHOLE_PIECE = LINE_BLOCK_SIZE / 8;
// Nodes beyond a window's line feeds a whole reading may add to it: its pieces and the last line.
constexpr size_t WHOLE_EXTRA_NODES = 8;

int vector_limit = SIMD_AVX2; // a test knob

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

// The file is read straight into the storage block being filled, above its last line, and its
// lines stay where they were read: a line's end becomes its NUL (both bytes of a CR LF), so
// the text is written once, by the read. [pos, end) are the bytes read and not yet cut.
// Only after a chunk was dropped (a hidden line, a NUL, a piece of a long line) do the kept
// lines after it move down to close the gap, so the block's text stays lines and NULs alone.
struct LoadState {
    LineList* list;
    LineNode* tail;
    LineBlock* block; // the block being filled; null before the first read
    char* pos;
    char* end;
    bool out_of_memory;
    bool may_hold_nul; // whether the text being cut has a NUL anywhere
    Simd simd;         // what the processor has
    uint64_t unread;   // bytes of the source not yet read, by its size at the start
    bool whole_lines;  // the file's own lines rather than the DOS reading's
    // The line being cut has already lost pieces (or, whole, given lines of WHOLE_LINE_PIECE
    // bytes) in an earlier window, and whether its first bytes were the hidden-line code.
    bool line_cut;
    bool line_start_hidden;
    DroppedLines dropped;
};

// From this much text to come, a fresh block is expected to fill and all its memory is brought
// in at once: one fault and clearing 2 MiB, against a fault per 4 KiB page when the pages come one
// by one. Loading 128 KiB took the same time either way; 64 KiB took a third longer in one huge
// page, 1 MiB nearly three times as long in small pages.
constexpr uint64_t FILLS_A_BLOCK = LINE_BLOCK_SIZE / 16;

// From this much text on, the blocks it fills are asked for ahead and their pages brought in by
// helper threads while the loader reads (where there are any: on Windows, and in a browser page
// whose memory workers may share). The loader takes each block in turn from the front; the
// helpers work on the ones behind it. As many as 64 blocks (128 MiB) are asked for at once, so
// that for most documents every block is had before the helpers start faulting pages in: under
// Wine asking for one block at a time while they did made the load 8 % slower (54 ms against
// 50, rounds in turn).
constexpr uint64_t READIES_BLOCKS = 2 * LINE_BLOCK_SIZE;
constexpr uint64_t BLOCKS_AHEAD = READYING_RING;

// Where the block's next node goes; text and the bytes read stay below it.
inline char* node_floor(const LineBlock* block) {
    return reinterpret_cast<char*>(block->first - block->count);
}

// Moves the uncut bytes [pos, end) to the start of a fresh block, which becomes the one being
// filled. The block left keeps its lines; one that got none is released.
bool move_to_new_block(LoadState& state) {
    size_t uncut = static_cast<size_t>(state.end - state.pos);
    // A block holds less than its size of text, so at least this many blocks are still to come.
    const uint64_t blocks_to_come = (uncut + state.unread) / LINE_BLOCK_SIZE;
    ask_blocks_ahead(
        static_cast<int32_t>(blocks_to_come < BLOCKS_AHEAD ? blocks_to_come : BLOCKS_AHEAD));
    LineBlock* fresh = allocate_line_block(uncut + state.unread >= FILLS_A_BLOCK);
    if (!fresh) {
        state.out_of_memory = true;
        return false;
    }
    if (uncut) std::memcpy(fresh->text_begin, state.pos, uncut);
    if (state.block && state.block->count == 0) release_line_block(state.block);
    state.block = fresh;
    state.pos = fresh->text_begin;
    state.end = state.pos + uncut;
    return true;
}

// The text is cut a window at a time: first its line feeds are found in one pass, then its
// lines are taken one after another. Finding each line's end with its own scan costs a
// mispredicted branch per line, which is most of the time for lines of a few dozen bytes.
// A fresh block must hold the rest of a read (three quarters of a block at most) and the
// nodes of one window, which a test build's small block bounds: an eighth of the block.
constexpr size_t WINDOW = LINE_BLOCK_SIZE / 128 < 4096 ? LINE_BLOCK_SIZE / 128 : 4096;

struct WindowIndex {
    uint16_t line_feeds[WINDOW + 2]; // offsets from the window's start; two spare entries
    size_t count;
    size_t size;  // the window's text: up to its first Ctrl+Z
    bool has_nul; // a NUL before that
    bool ctrl_z;  // a Ctrl+Z ended the text
};

#if defined(DOCUMENT_SIMD)
// A bit per byte of a word of the text: 64 bytes natively and in the browser's module (whose
// 64-bit integers are the machine's own whatever its addresses), 32 in the 32-bit program.
#if defined(__EMSCRIPTEN__)
typedef unsigned long long ByteMask;
#else
typedef unsigned long ByteMask;
#endif
constexpr size_t WORD_BYTES = sizeof(ByteMask) * 8;

// The place of the lowest set bit.
inline size_t lowest_bit(unsigned long mask) {
    return static_cast<size_t>(__builtin_ctzl(mask));
}
inline size_t lowest_bit(unsigned long long mask) {
    return static_cast<size_t>(__builtin_ctzll(mask));
}

SSE2_FUNCTION ByteMask equal_bytes(const char* at, __m128i wanted) {
    ByteMask mask = 0;
    for (size_t q = 0; q < WORD_BYTES / 16; ++q) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * q));
        mask |= static_cast<ByteMask>(
                    static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted))))
                << (16 * q);
    }
    return mask;
}

// Where a window is being indexed: the next offset to write and what was found so far.
struct WordIndexing {
    uint16_t* out;
    size_t size;
    bool has_nul;
    bool ctrl_z;
};

// Records the line feeds of the word at offset k, given as feeds, when none of its bytes is a
// Ctrl+Z, a NUL or past the window. Two offsets are written whether or not there are that
// many; more take a loop, which is rare for lines longer than a word.
SSE2_FUNCTION void record_feeds(size_t k, ByteMask feeds, WordIndexing& at) {
    const ByteMask top = ByteMask(1) << (WORD_BYTES - 1);
    size_t n = static_cast<size_t>(feeds != 0) + static_cast<size_t>((feeds & (feeds - 1)) != 0);
    at.out[0] = static_cast<uint16_t>(k + lowest_bit(feeds | top));
    feeds &= feeds - 1;
    at.out[1] = static_cast<uint16_t>(k + lowest_bit(feeds | top));
    feeds &= feeds - 1;
    at.out += n;
    for (; feeds; feeds &= feeds - 1)
        *at.out++ = static_cast<uint16_t>(k + lowest_bit(feeds));
}

// The same for any word: rare says whether a Ctrl+Z or a NUL may be among its bytes, and the
// word may end past the window.
SSE2_FUNCTION void record_word(const char* text, size_t k, ByteMask feeds, bool rare,
                               WordIndexing& at) {
    ByteMask valid = at.size - k >= WORD_BYTES ? ~ByteMask(0) : (ByteMask(1) << (at.size - k)) - 1;
    feeds &= valid;
    if (rare) {
        ByteMask stops = equal_bytes(text + k, _mm_set1_epi8(static_cast<char>(CTRL_Z))) & valid;
        ByteMask before = stops ? (stops & (0 - stops)) - 1 : valid; // before the first
        at.has_nul = at.has_nul || (equal_bytes(text + k, _mm_setzero_si128()) & before) != 0;
        feeds &= before;
        if (stops) {
            at.size = k + lowest_bit(stops);
            at.ctrl_z = true;
        }
    }
    record_feeds(k, feeds, at);
}

void finish_index(const WordIndexing& at, WindowIndex* index) {
    index->count = static_cast<size_t>(at.out - index->line_feeds);
    index->size = at.size;
    index->has_nul = at.has_nul;
    index->ctrl_z = at.ctrl_z;
}

// The line feeds of the word at at, 16 bytes at a time; its Ctrl+Z and NUL bytes are added
// to rare.
SSE2_FUNCTION ByteMask feeds_sse2(const char* at, __m128i* rare) {
    const __m128i line_feed = _mm_set1_epi8('\n');
    const __m128i ctrl_z = _mm_set1_epi8(static_cast<char>(CTRL_Z));
    const __m128i zero = _mm_setzero_si128();
    ByteMask feeds = 0;
    for (size_t q = 0; q < WORD_BYTES / 16; ++q) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * q));
        feeds |= static_cast<ByteMask>(
                     static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, line_feed))))
                 << (16 * q);
        *rare = _mm_or_si128(
            *rare, _mm_or_si128(_mm_cmpeq_epi8(bytes, ctrl_z), _mm_cmpeq_epi8(bytes, zero)));
    }
    return feeds;
}

// Indexes the size bytes at text (at most WINDOW). The whole words go first, in the loop with
// nothing but their line feeds in it; only a window with a Ctrl+Z or a NUL among them (which
// text hardly ever has) is gone over again word by word, with the care those need, and so is
// the last, partial word. Reads up to a word past the bytes.
SSE2_FUNCTION void index_window_sse2(const char* text, size_t size, WindowIndex* index) {
    WordIndexing at{index->line_feeds, size, false, false};
    size_t full = size / WORD_BYTES * WORD_BYTES;
    __m128i rare = _mm_setzero_si128();
    for (size_t k = 0; k < full; k += WORD_BYTES)
        record_feeds(k, feeds_sse2(text + k, &rare), at);
    size_t k = full;
    if (_mm_movemask_epi8(rare) != 0) {
        at = WordIndexing{index->line_feeds, size, false, false};
        k = 0;
    }
    for (; k < at.size; k += WORD_BYTES) {
        __m128i word_rare = _mm_setzero_si128();
        ByteMask feeds = feeds_sse2(text + k, &word_rare);
        record_word(text, k, feeds, _mm_movemask_epi8(word_rare) != 0, at);
    }
    finish_index(at, index);
}

#if defined(DOCUMENT_AVX2)
// The same, 32 bytes at a time.
AVX2_FUNCTION ByteMask feeds_avx2(const char* at, __m256i* rare) {
    const __m256i line_feed = _mm256_set1_epi8('\n');
    const __m256i ctrl_z = _mm256_set1_epi8(static_cast<char>(CTRL_Z));
    const __m256i zero = _mm256_setzero_si256();
    ByteMask feeds = 0;
    for (size_t q = 0; q < WORD_BYTES / 32; ++q) {
        __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32 * q));
        feeds |= static_cast<ByteMask>(static_cast<unsigned>(
                     _mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, line_feed))))
                 << (32 * q);
        *rare = _mm256_or_si256(*rare, _mm256_or_si256(_mm256_cmpeq_epi8(bytes, ctrl_z),
                                                       _mm256_cmpeq_epi8(bytes, zero)));
    }
    return feeds;
}

AVX2_FUNCTION void index_window_avx2(const char* text, size_t size, WindowIndex* index) {
    WordIndexing at{index->line_feeds, size, false, false};
    size_t full = size / WORD_BYTES * WORD_BYTES;
    __m256i rare = _mm256_setzero_si256();
    for (size_t k = 0; k < full; k += WORD_BYTES)
        record_feeds(k, feeds_avx2(text + k, &rare), at);
    size_t k = full;
    if (!_mm256_testz_si256(rare, rare)) {
        at = WordIndexing{index->line_feeds, size, false, false};
        k = 0;
    }
    for (; k < at.size; k += WORD_BYTES) {
        __m256i word_rare = _mm256_setzero_si256();
        ByteMask feeds = feeds_avx2(text + k, &word_rare);
        record_word(text, k, feeds, !_mm256_testz_si256(word_rare, word_rare), at);
    }
    finish_index(at, index);
}
#endif // DOCUMENT_AVX2
#endif

void index_window(const LoadState& state, const char* text, size_t size, WindowIndex* index) {
#if defined(DOCUMENT_SIMD)
#if defined(DOCUMENT_AVX2)
    if (state.simd == SIMD_AVX2) return index_window_avx2(text, size, index);
#endif
    if (state.simd == SIMD_SSE2) return index_window_sse2(text, size, index);
#endif
    (void)state;
    index->count = 0;
    index->has_nul = false;
    index->ctrl_z = false;
    for (size_t k = 0; k < size; ++k) {
        unsigned char c = static_cast<unsigned char>(text[k]);
        if (c == CTRL_Z) {
            size = k;
            index->ctrl_z = true;
        } else if (c == '\n') {
            index->line_feeds[index->count++] = static_cast<uint16_t>(k);
        } else if (c == '\0') {
            index->has_nul = true;
        }
    }
    index->size = size;
}

// Whether length bytes at text begin with the hidden-line code. (At length 1 the second byte
// of a chunk is its line feed, never 0xE8.)
inline bool begins_hidden(const char* text, size_t length) {
    return length >= 2 && static_cast<unsigned char>(text[0]) == 0xFF &&
           static_cast<unsigned char>(text[1]) == 0xE8;
}

// Takes the lines that end at the window's line feeds: each full chunk before a line feed (a
// piece of a long line) is dropped, the last is a line unless it is hidden or holds a NUL.
// Works on copies of the block's and the list's fields: the NULs written into the text could
// otherwise alias them, and every line would load and store them again.
void cut_window(LoadState& state, char* window, const WindowIndex& index) {
    LineBlock* block = state.block;
    char* pos = state.pos;
    char* text_end = block->text_end;
    LineNode* first = block->first - block->count; // the next node's place
    LineNode* node = first;
    const bool may_hold_nul = state.may_hold_nul;
    bool cut = state.line_cut;
    bool start_hidden = state.line_start_hidden;
    for (size_t n = 0; n < index.count; ++n) {
        char* lf = window + index.line_feeds[n];
        size_t distance = static_cast<size_t>(lf - pos);
        // A chunk holds 511 bytes: a line feed 511 bytes on is in the next one, unless a CR
        // before it makes the pair one byte of this one.
        if (distance > CHUNK_LIMIT || (distance == CHUNK_LIMIT && lf[-1] != '\r')) {
            if (!cut) start_hidden = begins_hidden(pos, distance);
            cut = true;
            do {
                pos += CHUNK_LIMIT;
                distance -= CHUNK_LIMIT;
            } while (distance > CHUNK_LIMIT || (distance == CHUNK_LIMIT && lf[-1] != '\r'));
        }
        // Text mode's CR LF: the CR belongs to the line end. A CR before it (CR CR LF) stays,
        // as does a CR followed by anything else.
        size_t length = distance > 0 && lf[-1] == '\r' ? distance - 1 : distance;
        char* text = pos;
        pos = lf + 1;
        // A long line is said as such whether or not its last piece shows; one that begins as
        // a hidden line would be hidden whole anyway.
        const bool long_line = cut;
        if (long_line) {
            state.dropped.long_lines += !start_hidden;
            cut = false;
        }
        if (begins_hidden(text, length)) continue;
        if (may_hold_nul && std::memchr(text, '\0', length)) {
            state.dropped.nul_lines += !long_line;
            continue;
        }
        char* line_end = pos;
        if (text != text_end) {
            // Behind a dropped chunk: moved down to close the gap.
            text = static_cast<char*>(std::memmove(text_end, text, length));
            line_end = text + length + 1;
        }
        // Every byte from the line's end to the next line is a NUL (both of a CR LF), so a
        // scan of the block's text never finds a match that spans two lines.
        text[length] = '\0';
        line_end[-1] = '\0';
        text_end = line_end;
        node->text = text;
        node->next = node - 1; // the block's nodes are consecutive; the last is mended below
        --node;
    }
    if (node != first) {
        if (state.tail)
            state.tail->next = first;
        else
            state.list->head = first;
        state.tail = node + 1;
        state.tail->next = nullptr;
        block->last = state.tail;
        block->count += static_cast<uint32_t>(first - node);
        block->text_end = text_end;
    }
    state.pos = pos;
    state.line_cut = cut;
    state.line_start_hidden = start_hidden;
}

// The whole reading's lines are kept one at a time: a rare choice, made for a file whose lines
// the DOS reading would lose, so it goes without the care for speed of cut_window.

// Makes [text, text + length) the block's next line, moved down onto the text's end when a
// dropped line lay between; its NUL goes after it, and line_end is the first byte after what
// it held in the block (its line feed's NUL included).
void keep_whole_line(LoadState& state, char* text, size_t length, char* line_end) {
    LineBlock* block = state.block;
    if (text != block->text_end) {
        text = static_cast<char*>(std::memmove(block->text_end, text, length));
        line_end = text + length + 1;
    }
    if (state.may_hold_nul)
        for (size_t k = 0; k < length; ++k)
            if (text[k] == '\0') text[k] = ' ';
    text[length] = '\0';
    line_end[-1] = '\0';
    block->text_end = line_end;
    LineNode* node = block->first - block->count;
    node->text = text;
    node->next = nullptr;
    if (state.tail)
        state.tail->next = node;
    else
        state.list->head = node;
    state.tail = node;
    block->last = node;
    ++block->count;
}

// Keeps the first WHOLE_PIECE bytes of the line at state.pos as a line of their own. They need
// a byte more for their NUL: when no dropped line left a gap below them, the bytes after them
// move up one; returns that move (0 or 1), by which what was found in the window moves too.
size_t keep_whole_piece(LoadState& state) {
    char* piece = state.pos;
    if (!state.line_cut) state.line_start_hidden = begins_hidden(piece, WHOLE_PIECE);
    state.line_cut = true;
    char* after = piece + WHOLE_PIECE;
    if (state.line_start_hidden) {
        state.pos = after;
        return 0;
    }
    size_t moved = 0;
    if (piece == state.block->text_end) {
        std::memmove(after + 1, after, static_cast<size_t>(state.end - after));
        ++state.end;
        moved = 1;
    }
    keep_whole_line(state, piece, WHOLE_PIECE, after + moved);
    state.pos = after + moved;
    return moved;
}

// The whole reading of a window: each line up to its line feed, a piece at a time past
// WHOLE_PIECE bytes, and at the window's end the pieces of a line that goes on. Returns how far
// the bytes after the window moved up.
size_t cut_window_whole(LoadState& state, char* window, const WindowIndex& index) {
    size_t moved = 0;
    for (size_t n = 0; n < index.count; ++n) {
        char* lf = window + moved + index.line_feeds[n];
        size_t length = static_cast<size_t>(lf - state.pos);
        if (length > 0 && lf[-1] == '\r') --length;
        while (length > WHOLE_PIECE) {
            size_t by = keep_whole_piece(state);
            moved += by;
            lf += by;
            length -= WHOLE_PIECE;
        }
        char* text = state.pos;
        const bool long_line = state.line_cut || length > CHUNK_LIMIT - 1;
        const bool hidden = state.line_cut ? state.line_start_hidden : begins_hidden(text, length);
        state.line_cut = false;
        state.pos = lf + 1;
        if (hidden) continue;
        if (long_line)
            ++state.dropped.long_lines;
        else if (state.may_hold_nul && std::memchr(text, '\0', length))
            ++state.dropped.nul_lines;
        keep_whole_line(state, text, length, lf + 1);
    }
    // The line going on past the window: a piece is cut off only when the line is sure to be
    // longer, which a CR at the window's end, perhaps the first byte of a CR LF, does not make.
    for (;;) {
        char* window_end = window + moved + index.size;
        size_t going_on = static_cast<size_t>(window_end - state.pos);
        if (going_on <= WHOLE_PIECE || (going_on == WHOLE_PIECE + 1 && window_end[-1] == '\r'))
            break;
        moved += keep_whole_piece(state);
    }
    return moved;
}

// At the end of the text: the bytes after the last line feed are its last line, without one.
// The DOS reading drops it; the whole reading keeps it.
void end_text(LoadState& state) {
    if (state.pos == state.end) return;
    size_t length = static_cast<size_t>(state.end - state.pos);
    bool hidden = state.line_cut ? state.line_start_hidden : begins_hidden(state.pos, length);
    if (!hidden) {
        ++state.dropped.unterminated;
        if (state.whole_lines) keep_whole_line(state, state.pos, length, state.end + 1);
    }
    state.pos = state.end;
}

// Cuts the got bytes just read at end into lines, a window at a time, up to a Ctrl+Z among
// them; returns whether there was one. The bytes left uncut at the end are fewer than
// CHUNK_LIMIT + 1.
bool cut_read(LoadState& state, size_t got) {
    char* window = state.end;
    state.end += got;
    state.may_hold_nul =
        std::memchr(state.pos, '\0', static_cast<size_t>(window - state.pos)) != nullptr;
    WindowIndex index;
    bool ctrl_z = false;
    while (window < state.end && !ctrl_z) {
        size_t size = static_cast<size_t>(state.end - window);
        index_window(state, window, size < WINDOW ? size : WINDOW, &index);
        if (index.ctrl_z) {
            ctrl_z = true;
            state.end = window + index.size;
        }
        state.may_hold_nul = state.may_hold_nul || index.has_nul;
        // The nodes of the window's lines must stay clear of the bytes still to be cut and of
        // what the scans read past them; else those bytes go on in a fresh block.
        size_t nodes = index.count + (state.whole_lines ? WHOLE_EXTRA_NODES : 0);
        if (node_floor(state.block) < state.end + SLACK + nodes * sizeof(LineNode)) {
            size_t offset = static_cast<size_t>(window - state.pos);
            if (!move_to_new_block(state)) return ctrl_z;
            window = state.pos + offset;
        }
        if (state.whole_lines) {
            window += cut_window_whole(state, window, index) + index.size;
            continue;
        }
        cut_window(state, window, index);
        window += index.size;
    }
    // What is left has no line feed: every full chunk of it is a dropped piece of a long line.
    if (static_cast<size_t>(state.end - state.pos) > CHUNK_LIMIT && !state.whole_lines) {
        if (!state.line_cut) state.line_start_hidden = begins_hidden(state.pos, CHUNK_LIMIT);
        state.line_cut = true;
        do
            state.pos += CHUNK_LIMIT;
        while (static_cast<size_t>(state.end - state.pos) > CHUNK_LIMIT);
    }
    return ctrl_z;
}

// How much the next read may bring into the current block, leaving room for the nodes of its
// lines; 0 when the block should be left for a fresh one.
size_t read_room(const LoadState& state, size_t read_size) {
    if (!state.block) return 0;
    char* floor = node_floor(state.block);
    if (floor < state.end + SLACK + MIN_READ) return 0;
    size_t room = static_cast<size_t>(floor - state.end) - SLACK;
    // Nodes take a fifth of the text of lines of a few dozen bytes; a read of shorter lines
    // that fills the block moves its uncut rest to the next block.
    room -= room / 4;
    return room < read_size ? room : read_size;
}

} // namespace

// A load between its reads: the state, what it holds for the rest of the program, and how far
// it has got.
struct LoadFeed {
    LoadState state;
    void* headroom;
    uint64_t bytes_read;
    bool text_ends;
};

namespace {

void start_feed(LoadFeed& feed, LineList* list, uint64_t size, bool whole_lines) {
    feed.headroom = hold_headroom();
    feed.state = LoadState{};
    feed.state.list = list;
    feed.state.whole_lines = whole_lines;
    feed.state.simd = usable_simd(vector_limit);
    feed.state.unread = size;
    feed.bytes_read = 0;
    feed.text_ends = false;
    if (size >= READIES_BLOCKS) begin_blocks_ahead();
}

// Where the next read goes and how much it may bring (up to read_size); null once the load
// wants no more: the text ended or memory ran out.
char* feed_room(LoadFeed& feed, size_t read_size, size_t* room) {
    while (!feed.text_ends && !feed.state.out_of_memory) {
        size_t free_room = read_room(feed.state, read_size);
        if (free_room == 0) {
            move_to_new_block(feed.state);
            continue;
        }
        *room = free_room;
        return feed.state.end;
    }
    return nullptr;
}

void feed_took(LoadFeed& feed, size_t got) {
    LoadState& state = feed.state;
    feed.bytes_read += got;
    state.unread -= got < state.unread ? got : state.unread;
    // Text mode ends the file at Ctrl+Z; a read of nothing is the end of the file.
    feed.text_ends = cut_read(state, got) || got == 0;
    if (feed.text_ends && !state.out_of_memory) end_text(state);
}

LoadResult finish_feed(LoadFeed& feed, bool stopped, DroppedLines* dropped) {
    if (dropped) *dropped = feed.state.dropped;
    end_blocks_ahead();
    if (feed.state.block && feed.state.block->count == 0) release_line_block(feed.state.block);
    release_headroom(feed.headroom);
    if (feed.state.out_of_memory) return LOAD_OUT_OF_MEMORY;
    return stopped ? LOAD_STOPPED : LOAD_COMPLETE;
}

LoadResult load_lines(LineList* list, ByteSource& source, LoadProgress progress,
                      void* progress_context, LineReading* reading) {
    LoadFeed feed;
    start_feed(feed, list, source.size, reading && reading->whole_lines);
    bool stopped = false;
    size_t room = 0;
    while (!stopped) {
        char* into = feed_room(feed, source.read_size, &room);
        if (!into) break;
        // A read error ends the file like its end: the lines read so far stay.
        size_t got = read_source(source, into, room);
        feed_took(feed, got);
        if (progress && got > 0 && !feed.text_ends &&
            !progress(progress_context, feed.bytes_read, source.size))
            stopped = true;
    }
    return finish_feed(feed, stopped, reading ? &reading->dropped : nullptr);
}

} // namespace

void set_loader_vector_limit(int widest) {
    vector_limit = widest;
}

const size_t WHOLE_LINE_PIECE = WHOLE_PIECE;

LoadResult load_document(LineList* list, const char* path, LoadProgress progress,
                         void* progress_context, LineReading* reading) {
    if (reading) reading->dropped = DroppedLines{};
    DocumentFile file;
    if (!open_document_file(&file, path)) return LOAD_NOT_OPENED;
    ByteSource source{&file, nullptr, 0, file.size, LOAD_READ_SIZE};
    LoadResult result = load_lines(list, source, progress, progress_context, reading);
    close_document_file(&file);
    return result;
}

LoadResult load_document_bytes(LineList* list, const char* bytes, size_t size, size_t read_size,
                               LoadProgress progress, void* progress_context,
                               LineReading* reading) {
    if (read_size == 0 || read_size > LOAD_READ_SIZE) read_size = LOAD_READ_SIZE;
    ByteSource source{nullptr, bytes, size, size, read_size};
    return load_lines(list, source, progress, progress_context, reading);
}

LoadFeed* start_load_feed(LineList* list, uint64_t size, bool whole_lines) {
    LoadFeed* feed = new (std::nothrow) LoadFeed;
    if (feed) start_feed(*feed, list, size, whole_lines);
    return feed;
}

char* load_feed_room(LoadFeed* feed, size_t* room) {
    return feed_room(*feed, LOAD_READ_SIZE, room);
}

void load_feed_took(LoadFeed* feed, size_t got) {
    feed_took(*feed, got);
}

LoadResult finish_load_feed(LoadFeed* feed, bool stopped, DroppedLines* dropped) {
    LoadResult result = finish_feed(*feed, stopped, dropped);
    delete feed;
    return result;
}
