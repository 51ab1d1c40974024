// How loaded lines are stored: nodes and their text packed into large aligned blocks.
//
// A block holds a header, then the texts of consecutive lines in list order growing upwards,
// and the lines' nodes growing downwards from the block's end. Every node of a list lives in
// the block that holds its text, and the nodes of one block are consecutive in the list, so
// walking, counting and releasing can go block by block. Blocks are aligned to their size, so
// the block of any node is its address rounded down.
#pragma once

#include "document/line_list.h"

#include <cstdint>

// One huge page on x86, so a block can be backed by a single page.
constexpr size_t LINE_BLOCK_SIZE = size_t(2) << 20;

struct LineBlock {
    LineNode* first;  // first node of this block in list order (the highest node address)
    LineNode* last;   // last node of this block in list order (the lowest node address)
    uint32_t count;   // nodes in the block
    char* text_begin; // first text byte of the block
    char* text_end;   // one past the last text byte (after the last line's NUL)
};

inline LineBlock* block_of(const LineNode* node) {
    return reinterpret_cast<LineBlock*>(reinterpret_cast<uintptr_t>(node) &
                                        ~uintptr_t(LINE_BLOCK_SIZE - 1));
}

// Node k of a block in list order.
inline LineNode* block_node(const LineBlock* block, uint32_t k) {
    return block->first - k;
}

LineBlock* allocate_line_block();
void release_line_block(LineBlock* block);
