// The line list's storage blocks, counting, releasing, indexing and the substring scan.
#include "document/line_blocks.h"

#include <cstdlib>
#include <cstring>
#if defined(_WIN32)
#include <malloc.h>
#endif

namespace {

// Test hook for exhausted memory; negative means unlimited.
int32_t allocations_left = -1;

} // namespace

void set_document_allocation_limit(int32_t blocks)
{
    allocations_left = blocks;
}

LineBlock* allocate_line_block()
{
    if (allocations_left == 0) return nullptr;
    if (allocations_left > 0) --allocations_left;
#if defined(_WIN32)
    void* memory = _aligned_malloc(LINE_BLOCK_SIZE, LINE_BLOCK_SIZE);
#else
    void* memory = std::aligned_alloc(LINE_BLOCK_SIZE, LINE_BLOCK_SIZE);
#endif
    if (!memory) return nullptr;
    auto* block = static_cast<LineBlock*>(memory);
    block->first = reinterpret_cast<LineNode*>(static_cast<char*>(memory) + LINE_BLOCK_SIZE) - 1;
    block->last = nullptr;
    block->count = 0;
    block->text_begin = static_cast<char*>(memory) + sizeof(LineBlock);
    block->text_end = block->text_begin;
    return block;
}

void release_line_block(LineBlock* block)
{
#if defined(_WIN32)
    _aligned_free(block);
#else
    std::free(block);
#endif
}

int32_t count_lines(const LineList* list)
{
    int32_t count = 0;
    for (LineNode* node = list->head; node; node = block_of(node)->last->next)
        count += static_cast<int32_t>(block_of(node)->count);
    return count;
}

void free_lines(LineList* list)
{
    // A block's nodes are consecutive, so the head jumps a whole block at a time.
    while (list->head) {
        LineBlock* block = block_of(list->head);
        list->head = block->last->next;
        release_line_block(block);
    }
}

LineNode* line_at(const LineList* list, int32_t index)
{
    if (index < 0) return nullptr;
    for (LineNode* node = list->head; node;) {
        LineBlock* block = block_of(node);
        if (static_cast<uint32_t>(index) < block->count) return block_node(block, index);
        index -= static_cast<int32_t>(block->count);
        node = block->last->next;
    }
    return nullptr;
}

namespace {

// First occurrence of needle[0..m) in [begin, end), or null.
const char* find_bytes(const char* begin, const char* end, const char* needle, size_t m)
{
    const unsigned char first = static_cast<unsigned char>(needle[0]);
    while (static_cast<size_t>(end - begin) >= m) {
        const void* hit = std::memchr(begin, first, static_cast<size_t>(end - begin) - m + 1);
        if (!hit) return nullptr;
        const char* at = static_cast<const char*>(hit);
        if (std::memcmp(at + 1, needle + 1, m - 1) == 0) return at;
        begin = at + 1;
    }
    return nullptr;
}

// Index within the block of the line whose text holds position at.
uint32_t line_holding(const LineBlock* block, const char* at)
{
    uint32_t low = 0, high = block->count - 1;
    while (low < high) {
        uint32_t mid = low + (high - low + 1) / 2;
        if (block_node(block, mid)->text <= at)
            low = mid;
        else
            high = mid - 1;
    }
    return low;
}

} // namespace

int32_t find_line(const LineList* list, int32_t first, const char* needle, size_t m)
{
    if (first < 0) first = 0;
    int32_t base = 0;
    for (LineNode* node = list->head; node; node = block_of(node)->last->next) {
        LineBlock* block = block_of(node);
        int32_t count = static_cast<int32_t>(block->count);
        if (first < base + count) {
            uint32_t start = static_cast<uint32_t>(first > base ? first - base : 0);
            // Lines are separated by their NULs and the needle holds none, so a hit in the
            // block's text never spans two lines.
            const char* hit =
                find_bytes(block_node(block, start)->text, block->text_end, needle, m);
            if (hit) return base + static_cast<int32_t>(line_holding(block, hit));
        }
        base += count;
    }
    return -1;
}
