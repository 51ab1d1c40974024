// The document's storage in the Windows program's address space: blocks above 2 GB (the exe is
// large-address-aware) and an address space used up while loading. Windows only, under Wine.
#include "document/line_blocks.h"
#include "document/line_list.h"
#include "document/test_knobs.h"
#include "document/document_loader.h"
#include "document/line_find.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr uintptr_t GRANULE = 65536;
constexpr uintptr_t TWO_GB = uintptr_t(1) << 31;

// Reserves all the address space VirtualAlloc will give, largest pieces first, except a hole
// of keep_free bytes (0: none) reserved first and given back at the end. Wine keeps much of a
// 32-bit process's space in reserved areas of its own that VirtualQuery shows as reserved but
// VirtualAlloc hands out, so only asking VirtualAlloc finds it all.
std::vector<void*> reserve_address_space(size_t keep_free) {
    std::vector<void*> reserved;
    reserved.reserve(65536);
    void* hole = keep_free ? VirtualAlloc(nullptr, keep_free, MEM_RESERVE, PAGE_NOACCESS) : nullptr;
    for (size_t size = size_t(256) << 20; size >= GRANULE;) {
        if (void* p = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS))
            reserved.push_back(p);
        else
            size /= 2;
    }
    if (hole) VirtualFree(hole, 0, MEM_RELEASE);
    return reserved;
}

// Gives back the reservations at or above limit, so only the space below it stays taken.
void release_from(std::vector<void*>& reserved, uintptr_t limit) {
    std::vector<void*> kept;
    for (void* p : reserved)
        if (reinterpret_cast<uintptr_t>(p) >= limit)
            VirtualFree(p, 0, MEM_RELEASE);
        else
            kept.push_back(p);
    reserved.swap(kept);
}

void release_address_space(const std::vector<void*>& reserved) {
    for (void* p : reserved)
        VirtualFree(p, 0, MEM_RELEASE);
}

// The lines of a whole load of the file, which must be complete.
Lines complete_lines(const std::string& path) {
    LoadResult result;
    Lines lines = load_lines(path, &result);
    EXPECT_EQ(result, LOAD_COMPLETE);
    return lines;
}

// With everything below 2 GB taken (the reservations there straddle no more than 64 KiB past
// it), the blocks can only come from above it: every list
// operation must treat those addresses as the unsigned numbers they are.
TEST(AddressSpace, StorageBlocksAboveTwoGigabytes) {
    const std::string path =
        write_temp_file("high.txt", numbered_text(6000000) + "the last line\r\n");
    const Lines all = complete_lines(path);
    const int32_t n = static_cast<int32_t>(all.size());

    std::vector<void*> reserved = reserve_address_space(0);
    release_from(reserved, TWO_GB);
    LineList list{nullptr};
    LoadResult result = load_document(&list, path.c_str());
    release_address_space(reserved);

    ASSERT_EQ(result, LOAD_COMPLETE) << "no memory above 2 GB: is the exe large-address-aware?";
    bool all_high = true;
    for (LineNode* node = list.head; node; node = node->next)
        all_high = all_high && reinterpret_cast<uintptr_t>(node) >= TWO_GB &&
                   reinterpret_cast<uintptr_t>(node->text) >= TWO_GB;
    EXPECT_TRUE(all_high);
    EXPECT_EQ(line_texts(list), all);
    EXPECT_EQ(count_lines(&list), n);
    EXPECT_STREQ(line_at(&list, n - 1)->text, "the last line");
    EXPECT_EQ(line_at(&list, n), nullptr);
    EXPECT_EQ(find_line(&list, 0, "the last", 8), n - 1);
    EXPECT_EQ(find_line(&list, 0, "line 77777 ", 11), 77777);
    free_lines(&list);
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(document_blocks_in_use(), 0);
    std::remove(path.c_str());
}

// The address space really used up, not a limit of the test hook: with 80 MiB left the load
// stops when VirtualAlloc fails, keeps the lines read until then, and leaves the program the
// room it held back for the window.
TEST(AddressSpace, ExhaustedAddressSpaceKeepsThePrefixAndRoomForTheWindow) {
    const std::string path =
        write_temp_file("exhausted.txt", numbered_text(40000000) + "the last line\r\n");
    const Lines all = complete_lines(path);

    std::vector<void*> reserved = reserve_address_space(LOAD_HEADROOM + (16 << 20));
    LineList list{nullptr};
    LoadResult result = load_document(&list, path.c_str());
    void* room = VirtualAlloc(nullptr, LOAD_HEADROOM, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (room) VirtualFree(room, 0, MEM_RELEASE);
    release_address_space(reserved);

    EXPECT_EQ(result, LOAD_OUT_OF_MEMORY);
    EXPECT_NE(room, nullptr) << "the load left no room for the window";
    Lines some = line_texts(list);
    EXPECT_EQ(count_lines(&list), static_cast<int32_t>(some.size()));
    EXPECT_GT(some.size(), 10000u);
    EXPECT_LT(some.size(), all.size());
    EXPECT_TRUE(std::equal(some.begin(), some.end(), all.begin()));
    free_lines(&list);
    EXPECT_EQ(document_blocks_in_use(), 0);

    // All the address space back: the whole document loads again.
    EXPECT_EQ(complete_lines(path), all);
    std::remove(path.c_str());
}

} // namespace
