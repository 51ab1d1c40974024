// Counting, releasing and indexing the line list.
#include "document/line_blocks.h"

#include <cstdint>

// Walks the list by storage blocks instead of single nodes: block_of finds a node's block, and
// last->next leads to the following block, so counting and indexing take one step per block and
// releasing gives up whole blocks.
int32_t count_lines(const LineList* list) {
    int32_t count = 0;
    for (LineNode* node = list->head; node; node = block_of(node)->last->next)
        count += static_cast<int32_t>(block_of(node)->count);
    return count;
}

void free_lines(LineList* list) {
    // A block's nodes are consecutive, so the head jumps a whole block at a time.
    while (list->head) {
        LineBlock* block = block_of(list->head);
        // The new head is read through the block, so this must come before its release.
        list->head = block->last->next;
        release_line_block(block);
    }
}

void release_lines_before(LineList* list, const LineNode* keep) {
    LineBlock* kept_block = block_of(keep);
    while (list->head && block_of(list->head) != kept_block) {
        LineBlock* block = block_of(list->head);
        list->head = block->last->next;
        release_line_block(block);
    }
}

LineNode* line_at(const LineList* list, int32_t index) {
    if (index < 0) return nullptr;
    for (LineNode* node = list->head; node;) {
        LineBlock* block = block_of(node);
        if (static_cast<uint32_t>(index) < block->count) return block_node(block, index);
        // With blocks of 100 and 50 lines, index 120 becomes 20 and falls in the second.
        index -= static_cast<int32_t>(block->count);
        node = block->last->next;
    }
    return nullptr;
}
