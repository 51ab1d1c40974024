// The helper threads that bring in a Windows load's next blocks: there while a large document
// loads, gone when the load returns however it ended, and no block of theirs left behind.
// Windows only, under Wine.
#include "document/line_blocks.h"
#include "document/line_list.h"
#include "document/block_readying.h"
#include "document/test_knobs.h"
#include "document/document_loader.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

int32_t threads_of_this_process() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    THREADENTRY32 entry;
    entry.dwSize = sizeof entry;
    int32_t count = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
    CloseHandle(snapshot);
    return count;
}

// The committed regions of the address space that are a storage block's size, as each block
// is: the heap keeps what it was given, so its size says nothing of a block left behind.
int32_t block_sized_regions() {
    int32_t total = 0;
    MEMORY_BASIC_INFORMATION region;
    for (uintptr_t at = 0; VirtualQuery(reinterpret_cast<void*>(at), &region, sizeof region);) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE &&
            region.BaseAddress == region.AllocationBase && region.RegionSize == LINE_BLOCK_SIZE)
            ++total;
        uintptr_t next = reinterpret_cast<uintptr_t>(region.BaseAddress) + region.RegionSize;
        if (next <= at) break;
        at = next;
    }
    return total;
}

bool more_than_one_processor() {
    DWORD_PTR process = 0, system = 0;
    return GetProcessAffinityMask(GetCurrentProcess(), &process, &system) &&
           (process & (process - 1)) != 0;
}

// What the progress calls saw: the threads at the first one, and when to stop.
struct Watch {
    int32_t threads_while_loading;
    int calls;
    int stop_after; // calls; 0 for never
};

bool watch_progress(void* context, uint64_t, uint64_t) {
    auto* watch = static_cast<Watch*>(context);
    if (watch->calls++ == 0) watch->threads_while_loading = threads_of_this_process();
    return watch->stop_after == 0 || watch->calls < watch->stop_after;
}

struct Ending {
    const char* how;
    int stop_after; // progress calls before Esc; 0 for none
    int32_t blocks; // storage blocks to be had; -1 for no limit
    size_t ctrl_z;  // where a Ctrl+Z ends the text; 0 for none
    LoadResult result;
};

// A document of twelve blocks, its load ended each way a load ends: every helper is joined
// before the load returns, and once the lines are released no block is left (each block the
// helpers were given and the loader did not take is given back too).
TEST(LoadHelpers, AreJoinedAndLeaveNoBlockHoweverTheLoadEnds) {
    std::string text = numbered_text(12 * LINE_BLOCK_SIZE);
    const Ending endings[] = {
        {"to the end of the file", 0, -1, 0, LOAD_COMPLETE},
        {"stopped after three reads", 3, -1, 0, LOAD_STOPPED},
        {"stopped at the first read", 1, -1, 0, LOAD_STOPPED},
        {"out of memory after two blocks", 0, 2, 0, LOAD_OUT_OF_MEMORY},
        {"a Ctrl+Z in the second block", 0, -1, 3 * LINE_BLOCK_SIZE / 2, LOAD_COMPLETE},
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.how);
        std::string bytes = text;
        if (ending.ctrl_z) bytes[ending.ctrl_z] = '\x1A';
        const std::string path = write_temp_file("helpers.txt", bytes);
        Lines all;
        {
            set_block_readying_helpers(0);
            LineList list{nullptr};
            load_document(&list, path.c_str());
            all = line_texts(list);
            free_lines(&list);
            set_block_readying_helpers(DEFAULT_READYING_HELPERS);
        }
        // Counted just before the load: Wine may have started a thread of its own meanwhile.
        const int32_t threads_before = threads_of_this_process();
        const int32_t regions_before = block_sized_regions();
        Watch watch{-1, 0, ending.stop_after};
        LineList list{nullptr};
        set_document_allocation_limit(ending.blocks);
        LoadResult result = load_document(&list, path.c_str(), watch_progress, &watch);
        set_document_allocation_limit(-1);
        EXPECT_EQ(result, ending.result);
        EXPECT_EQ(threads_of_this_process(), threads_before) << "a helper outlived its load";
        if (more_than_one_processor()) {
            EXPECT_GT(watch.threads_while_loading, threads_before) << "no helper ran";
        }

        {
            Lines some = line_texts(list);
            EXPECT_GT(some.size(), 0u);
            EXPECT_LE(some.size(), all.size());
            EXPECT_TRUE(std::equal(some.begin(), some.end(), all.begin()));
            if (ending.result == LOAD_COMPLETE) {
                EXPECT_EQ(some, all);
            }
        }
        free_lines(&list);
        EXPECT_EQ(document_blocks_in_use(), 0);
        EXPECT_EQ(block_sized_regions(), regions_before) << "blocks left behind";
        std::remove(path.c_str());
    }
}

} // namespace
