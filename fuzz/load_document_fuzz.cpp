// The loader on arbitrary file contents, from memory through the same reading and cutting code
// as a file, against a byte-by-byte model of the C runtime's text mode and its fgets loop, with
// the list's walk, count, indexing and search cross-checked.
//
// Input: a mode byte, three parameter bytes, then the file's bytes. The loader gets the bytes
// in reads of a size chosen by the input (1 to 1151 bytes, or its own read size), so a read
// boundary can fall anywhere: in a CR LF pair, a chunk or the hidden-line code. With the mode's
// bit 6 the progress callback stops the load after a chosen number of reads, which must keep a
// prefix of the lines. With bit 7 the lines before a chosen line's storage block are released,
// as the converter does while it writes, which must keep the lines from that block's first.
// With bit 3 of the second parameter byte the storage blocks come from those earlier inputs
// left, unclean.
//
// The fuzz build's storage blocks are small (8 KiB), so these inputs fill several and every
// walk, count and search goes from block to block.
#include "document/line_blocks.h"
#include "document/line_list.h"
#include "document/test_knobs.h"
#include "document/document_loader.h"
#include "document/line_find.h"
#include "fuzz_support.h"
#include "support/reading_model.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

struct Progress {
    uint64_t size;
    uint64_t last_bytes_read;
    int reads_left; // the stop comes when this reaches 0
    bool stopped;
};

bool on_progress(void* context, uint64_t bytes_read, uint64_t file_size) {
    auto* progress = static_cast<Progress*>(context);
    fuzz_check(file_size == progress->size, "progress gives another file size");
    fuzz_check(bytes_read > progress->last_bytes_read && bytes_read <= file_size,
               "progress does not advance within the file");
    progress->last_bytes_read = bytes_read;
    if (--progress->reads_left > 0) return true;
    progress->stopped = true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const uint8_t mode = data[0], p1 = data[1], p2 = data[2], r = data[3];
    const std::string file(reinterpret_cast<const char*>(data + 4), size - 4);
    const size_t read_size = r == 0 ? LOAD_READ_SIZE : r + (mode & 7) * 128u;

    // With bit 3 of the second parameter the blocks released are kept for the next loads, as
    // the converter keeps them: a load then fills blocks that still hold an earlier input's
    // bytes (when the input before kept them too), which it must never show or search.
    keep_released_blocks(p2 & 8 ? 8 : 0);

    LineList list{nullptr};
    Progress progress{file.size(), 0, 1 + p2 % 8, false};
    const bool may_stop = mode & 0x40;
    LoadResult result = load_document_bytes(&list, file.data(), file.size(), read_size,
                                            may_stop ? on_progress : nullptr, &progress);
    fuzz_check(result == (progress.stopped ? LOAD_STOPPED : LOAD_COMPLETE),
               "the load ends otherwise than its progress says");

    std::vector<LineNode*> nodes;
    for (LineNode* node = list.head; node; node = node->next)
        nodes.push_back(node);
    const int32_t n = static_cast<int32_t>(nodes.size());
    std::vector<std::string> expected = model_lines(file);
    if (progress.stopped)
        fuzz_check(nodes.size() <= expected.size(), "a stopped load has more lines than the model");
    else
        fuzz_check(nodes.size() == expected.size(), "line count differs from the model");
    for (size_t k = 0; k < nodes.size(); ++k) {
        const char* text = nodes[k]->text;
        size_t length = std::strlen(text);
        fuzz_check(length <= FGETS_CHUNK - 1, "line longer than 510 bytes");
        fuzz_check(!(length >= 2 && text[0] == '\xFF' && text[1] == '\xE8'), "hidden line shown");
        fuzz_check(expected[k] == text, "line differs from the model");
        fuzz_check(line_at(&list, static_cast<int32_t>(k)) == nodes[k], "line_at differs");
    }
    fuzz_check(count_lines(&list) == n, "count_lines differs from the walk");
    fuzz_check(line_at(&list, n) == nullptr && line_at(&list, -1) == nullptr,
               "line_at out of range");

    // A needle out of the file's own bytes, searched from a line around the list's range on
    // each of the scan's vector paths.
    if (!file.empty()) {
        size_t at = p1 % file.size();
        std::string needle = file.substr(at, 1 + (mode >> 3) % 8);
        if (needle.find('\0') == std::string::npos) {
            int32_t first = static_cast<int32_t>(p2 * (int64_t(n) + 2) / 256) - 1;
            int32_t want = -1;
            for (int32_t k = first < 0 ? 0 : first; k < n && want < 0; ++k)
                if (std::strstr(nodes[k]->text, needle.c_str())) want = k;
            for (int widest = 2; widest >= 0; --widest) { // AVX2, SSE2, none
                set_find_vector_limit(widest);
                fuzz_check(find_line(&list, first, needle.data(), needle.size()) == want,
                           "find_line differs from a plain scan");
            }
        }
    }

    if ((mode & 0x80) && n > 0) {
        const size_t keep = p1 * static_cast<size_t>(n) / 256;
        size_t first = keep;
        while (first > 0 && block_of(nodes[first - 1]) == block_of(nodes[keep]))
            --first;
        int32_t blocks_before = 0;
        for (size_t k = 0; k < first; ++k)
            blocks_before += k == 0 || block_of(nodes[k]) != block_of(nodes[k - 1]);
        const int32_t in_use = document_blocks_in_use();
        release_lines_before(&list, nodes[keep]);
        fuzz_check(document_blocks_in_use() == in_use - blocks_before,
                   "released other blocks than those before the kept line's");
        size_t k = first;
        for (const LineNode* node = list.head; node; node = node->next, ++k)
            fuzz_check(k < nodes.size() && node == nodes[k] && expected[k] == node->text,
                       "the lines kept differ from those from the kept line's block on");
        fuzz_check(k == nodes.size(), "lines lost after releasing");
    }

    free_lines(&list);
    fuzz_check(list.head == nullptr, "head not null after free_lines");
    fuzz_check(document_blocks_in_use() == 0, "storage blocks left after free_lines");
    return 0;
}
