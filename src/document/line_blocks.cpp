// The memory of the line blocks. On Linux each block is its own mapping backed by one huge
// page: a fresh 4 KiB page costs a fault and a clear, which for a 100 MB document costs more
// than reading the file, while one 2 MiB page per block costs a few dozen faults.
#include "document/line_blocks.h"

#include <cstdlib>
#if defined(_WIN32)
#include <malloc.h>
#elif defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

// Test hooks: exhausted memory (negative means unlimited), and the blocks not yet released,
// which leak checkers cannot see when they are mappings of their own.
int32_t allocations_left = -1;
int32_t blocks_in_use = 0;

void* allocate_aligned_block() {
#if defined(_WIN32)
    return _aligned_malloc(LINE_BLOCK_SIZE, LINE_BLOCK_SIZE);
#elif defined(__linux__)
    // Map twice the size and keep the aligned block inside it.
    void* mapped = mmap(nullptr, 2 * LINE_BLOCK_SIZE, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    uintptr_t start = reinterpret_cast<uintptr_t>(mapped);
    uintptr_t aligned = (start + LINE_BLOCK_SIZE - 1) & ~uintptr_t(LINE_BLOCK_SIZE - 1);
    if (aligned > start) munmap(mapped, aligned - start);
    uintptr_t end = start + 2 * LINE_BLOCK_SIZE;
    if (end > aligned + LINE_BLOCK_SIZE)
        munmap(reinterpret_cast<void*>(aligned + LINE_BLOCK_SIZE), end - aligned - LINE_BLOCK_SIZE);
    void* block = reinterpret_cast<void*>(aligned);
#if defined(MADV_HUGEPAGE)
    // Only a hint: without huge pages the block works the same, page by page.
    madvise(block, LINE_BLOCK_SIZE, MADV_HUGEPAGE);
#endif
    return block;
#else
    return std::aligned_alloc(LINE_BLOCK_SIZE, LINE_BLOCK_SIZE);
#endif
}

void release_aligned_block(void* block) {
#if defined(_WIN32)
    _aligned_free(block);
#elif defined(__linux__)
    munmap(block, LINE_BLOCK_SIZE);
#else
    std::free(block);
#endif
}

} // namespace

void set_document_allocation_limit(int32_t blocks) {
    allocations_left = blocks;
}

int32_t document_blocks_in_use() {
    return blocks_in_use;
}

LineBlock* allocate_line_block() {
    if (allocations_left == 0) return nullptr;
    if (allocations_left > 0) --allocations_left;
    void* memory = allocate_aligned_block();
    if (!memory) return nullptr;
    ++blocks_in_use;
    auto* block = static_cast<LineBlock*>(memory);
    block->first = reinterpret_cast<LineNode*>(static_cast<char*>(memory) + LINE_BLOCK_SIZE) - 1;
    block->last = nullptr;
    block->count = 0;
    block->text_begin = static_cast<char*>(memory) + sizeof(LineBlock);
    block->text_end = block->text_begin;
    return block;
}

void release_line_block(LineBlock* block) {
    --blocks_in_use;
    release_aligned_block(block);
}
