// The memory of the line blocks. On Linux each block is its own mapping, and one that will be
// filled is backed by one huge page: a fresh 4 KiB page costs a fault and a clear, which for a
// 100 MB document costs more than reading the file, while one 2 MiB page per block costs a few
// dozen faults. On Windows each block is its own VirtualAlloc region, which costs the block's
// size of address space and no more (an aligned allocation from the heap costs twice that), and
// the granule table finds it.
#include "document/line_blocks.h"
#include "document/test_knobs.h"

#include "document/block_readying.h"

#include <cstdlib>
#if defined(_WIN32)
#include <windows.h>
#elif defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

// Test hooks: exhausted memory (negative means unlimited), and the blocks not yet released,
// which leak checkers cannot see when they are mappings of their own.
int32_t allocations_left = -1;
int32_t blocks_in_use = 0;

// Released blocks kept for the next ones asked for, up to kept_limit. A kept block still holds
// the bytes of its last use: the loader writes every byte it reads back (header, text, nodes)
// and its scans mask what lies past the text, so it needs no cleared memory.
constexpr int32_t MAX_KEPT = 64;
void* kept[MAX_KEPT];
int32_t kept_count = 0;
int32_t kept_limit = 0;

// Blocks asked for ahead of the loader and handed to the helper threads, not yet taken, and
// whether helpers run for the load under way; the most a load may start (a test knob). Three
// (where the processors allow) measured best in a browser, where fresh pages come as slowly as
// under Wine, and no worse than two under Wine (41.6 ms against 45.0 in the quietest rounds).
int32_t blocks_asked = 0;
bool helpers_running = false;
int32_t readying_helpers = DEFAULT_READYING_HELPERS;

// Filled blocks but those asked for ahead have their pages brought in at once; the helpers
// bring in the ones asked for ahead.
void* allocate_block_memory(bool filled, bool ahead = false) {
#if defined(_WIN32)
    // Reserved and committed together: at 64 KiB granularity a 2 MiB block wastes nothing.
    void* block = VirtualAlloc(nullptr, LINE_BLOCK_SIZE, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (block && filled && !ahead) bring_in_block(block);
    return block;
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
    (void)ahead;
#if defined(MADV_HUGEPAGE)
    // Only a hint: without huge pages the block works the same, page by page. Where every
    // mapping gets huge pages unasked, a block that will not be filled is asked not to.
    madvise(block, LINE_BLOCK_SIZE, filled ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
#else
    (void)filled;
#endif
    return block;
#elif defined(__EMSCRIPTEN__)
    // Aligned to a granule only: the granule table finds the block.
    (void)filled;
    (void)ahead;
    return std::aligned_alloc(size_t(1) << BLOCK_GRANULE_SHIFT, LINE_BLOCK_SIZE);
#else
    (void)filled;
    (void)ahead;
    return std::aligned_alloc(LINE_BLOCK_SIZE, LINE_BLOCK_SIZE);
#endif
}

void release_block_memory(void* block) {
#if defined(_WIN32)
    VirtualFree(block, 0, MEM_RELEASE);
#elif defined(__linux__)
    munmap(block, LINE_BLOCK_SIZE);
#else
    std::free(block);
#endif
}

} // namespace

#if defined(LINE_BLOCK_GRANULES)
LineBlock* block_of_granule[size_t(1) << (32 - BLOCK_GRANULE_SHIFT)];

namespace {

// Only the granules that hold nodes are looked up, but naming the whole block keeps the rule
// simple: 32 entries per block.
void name_granules(void* memory, LineBlock* block) {
    uintptr_t first = reinterpret_cast<uintptr_t>(memory) >> BLOCK_GRANULE_SHIFT;
    for (uintptr_t k = 0; k < (LINE_BLOCK_SIZE >> BLOCK_GRANULE_SHIFT); ++k)
        block_of_granule[first + k] = block;
}

} // namespace
#endif

void set_document_allocation_limit(int32_t blocks) {
    allocations_left = blocks;
}

int32_t document_blocks_in_use() {
    return blocks_in_use;
}

LineBlock* allocate_line_block(bool filled) {
    if (allocations_left == 0) return nullptr;
    if (allocations_left > 0) --allocations_left;
    void* memory = nullptr;
    if (kept_count > 0) {
        memory = kept[--kept_count];
    } else if (blocks_asked > 0) {
        memory = take_readied_block();
        --blocks_asked;
    } else {
        memory = allocate_block_memory(filled);
    }
    if (!memory) return nullptr;
    ++blocks_in_use;
    auto* block = static_cast<LineBlock*>(memory);
#if defined(LINE_BLOCK_GRANULES)
    name_granules(memory, block);
#endif
    block->first = reinterpret_cast<LineNode*>(static_cast<char*>(memory) + LINE_BLOCK_SIZE) - 1;
    block->last = nullptr;
    block->count = 0;
    block->text_begin = static_cast<char*>(memory) + sizeof(LineBlock);
    block->text_end = block->text_begin;
    return block;
}

uint32_t line_holding(const LineBlock* block, const char* at) {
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

void release_line_block(LineBlock* block) {
    --blocks_in_use;
#if defined(LINE_BLOCK_GRANULES)
    name_granules(block, nullptr);
#endif
    if (kept_count < kept_limit)
        kept[kept_count++] = block;
    else
        release_block_memory(block);
}

int32_t keep_released_blocks(int32_t blocks) {
    int32_t before = kept_limit;
    kept_limit = blocks < 0 ? 0 : blocks > MAX_KEPT ? MAX_KEPT : blocks;
    while (kept_count > kept_limit)
        release_block_memory(kept[--kept_count]);
    return before;
}

void* hold_headroom() {
#if defined(_WIN32)
    // Fails harmlessly when less is free: the load then takes what there is.
    return VirtualAlloc(nullptr, LOAD_HEADROOM, MEM_RESERVE, PAGE_NOACCESS);
#else
    return nullptr;
#endif
}

void release_headroom(void* held) {
#if defined(_WIN32)
    if (held) VirtualFree(held, 0, MEM_RELEASE);
#else
    (void)held;
#endif
}

bool begin_blocks_ahead() {
    helpers_running = kept_limit == 0 && start_readying_blocks(readying_helpers);
    return helpers_running;
}

void ask_blocks_ahead(int32_t blocks) {
    if (!helpers_running) return;
    if (blocks > READYING_RING) blocks = READYING_RING;
    // One that cannot be had is not an error here: the loader's own request for it will fail
    // when it needs the block, and end the load with what it has.
    // All asked for first, then handed: an allocation is a change to the process's mappings,
    // which waits for the page faults under way, so it is cheapest before the helpers start on
    // the blocks.
    void* fresh[READYING_RING];
    int32_t count = 0;
    while (blocks_asked + count < blocks) {
        void* memory = allocate_block_memory(true, true);
        if (!memory) break;
        fresh[count++] = memory;
    }
    for (int32_t k = 0; k < count; ++k)
        hand_block_for_readying(fresh[k]);
    blocks_asked += count;
}

void end_blocks_ahead() {
    if (!helpers_running) return;
    helpers_running = false;
    void* left[READYING_RING];
    for (int32_t k = stop_readying_blocks(left); k > 0; --k)
        release_block_memory(left[k - 1]);
    blocks_asked = 0;
}

void set_block_readying_helpers(int32_t helpers) {
    readying_helpers = helpers;
}
