// How loaded lines are stored: nodes and their text packed into large blocks.
//
// A block holds a header, then the texts of consecutive lines in list order growing upwards,
// and the lines' nodes growing downwards from the block's end. Every node of a list lives in
// the block that holds its text, and the nodes of one block are consecutive in the list, so
// walking, counting and releasing can go block by block. Natively blocks are aligned to their
// size, so the block of any node is its address rounded down. Windows gives its 64 KiB
// allocation granularity and no more without a search of the address space, so there a table
// with an entry per 64 KiB granule of the 32-bit address space names the block that holds it.
// The browser's WebAssembly module, also 32-bit, does the same: its heap gives a block aligned
// to its size only at the cost of up to that size again, and its memory never shrinks.
#pragma once

#include "document/line_list.h"
#include "document/test_knobs.h"

#include <cstdint>

// One huge page on x86, so a block can be backed by a single page natively (a test build may
// make it small).
constexpr size_t LINE_BLOCK_SIZE = TEST_BLOCK_SIZE ? TEST_BLOCK_SIZE : size_t(2) << 20;
static_assert(LINE_BLOCK_SIZE >= 4096 && (LINE_BLOCK_SIZE & (LINE_BLOCK_SIZE - 1)) == 0,
              "blocks are whole pages, aligned to their size");

struct LineBlock {
    LineNode* first;  // first node of this block in list order (the highest node address)
    LineNode* last;   // last node of this block in list order (the lowest node address)
    uint32_t count;   // nodes in the block
    char* text_begin; // first text byte of the block
    char* text_end;   // one past the last text byte (after the last line's NUL)
};

#if defined(_WIN32) || defined(__EMSCRIPTEN__)
#define LINE_BLOCK_GRANULES 1
#endif

#if defined(LINE_BLOCK_GRANULES)
static_assert(sizeof(void*) == 4, "the granule table covers a 32-bit address space");
constexpr unsigned BLOCK_GRANULE_SHIFT = 16; // 64 KiB, Windows' allocation granularity
extern LineBlock* block_of_granule[size_t(1) << (32 - BLOCK_GRANULE_SHIFT)];
static_assert(LINE_BLOCK_SIZE >> BLOCK_GRANULE_SHIFT >= 1, "a block is whole granules");

inline LineBlock* block_of(const LineNode* node) {
    return block_of_granule[reinterpret_cast<uintptr_t>(node) >> BLOCK_GRANULE_SHIFT];
}
#else
inline LineBlock* block_of(const LineNode* node) {
    return reinterpret_cast<LineBlock*>(reinterpret_cast<uintptr_t>(node) &
                                        ~uintptr_t(LINE_BLOCK_SIZE - 1));
}
#endif

// Node k of a block in list order.
inline LineNode* block_node(const LineBlock* block, uint32_t k) {
    return block->first - k;
}

// Index within the block of the line whose text holds position at (a position in the block's
// text), by the order of the texts.
uint32_t line_holding(const LineBlock* block, const char* at);

// Filled says whether the document is expected to fill most of the block: then all its memory
// is brought in at once (natively one huge page, on Windows locked in with one call). A block a
// small document, or the end of a large one, only begins to fill gets its pages one at a time as
// they are first touched: a 40-line document then costs three pages, not 2 MiB to clear.
LineBlock* allocate_line_block(bool filled);
void release_line_block(LineBlock* block);

// While a large document loads, the blocks it is expected to fill are asked for ahead of the
// loader, and helper threads bring their pages in while it reads the file (on Windows and in a
// browser's threaded module, where fresh memory comes in 4 KiB faults; natively and in the plain
// module begin_blocks_ahead declines).
// begin_blocks_ahead starts the helpers and says whether any runs. ask_blocks_ahead keeps blocks
// asked for until the loader has that many ahead of it, the next of which allocate_line_block
// gives (counted as any other). end_blocks_ahead joins the helpers and gives back the blocks
// asked for and not taken; the loader calls it when the load ends, however it ended. One load
// at a time, as the program runs them.
bool begin_blocks_ahead();
void ask_blocks_ahead(int32_t blocks);
void end_blocks_ahead();

// Address space a load leaves to the rest of the program, so that when a document fills the
// 32-bit address space the window can still paint, open dialogs and say what happened. Held
// (reserved, not committed) while the load runs; natively nothing is held.
constexpr size_t LOAD_HEADROOM = size_t(64) << 20;
void* hold_headroom();
void release_headroom(void* held);
