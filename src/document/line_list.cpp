// Counting, releasing and indexing the line list, and the substring scan.
#include "document/line_blocks.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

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
        index -= static_cast<int32_t>(block->count);
        node = block->last->next;
    }
    return nullptr;
}

namespace {

// How much of the text the scan samples to learn which bytes are rare in it.
constexpr size_t SAMPLE_BYTES = 16384;

// Two offsets into the needle: the scan looks for the byte at key with memchr and tests the
// byte at check before comparing the whole needle.
struct NeedleKeys {
    size_t key;
    size_t check;
};

// The offsets of the two bytes of needle that occur least often in [begin, end). In Russian
// text any Cyrillic letter recurs every few dozen bytes, so keying the scan on the word's
// first letter stops it far more often than keying it on its rarest.
NeedleKeys choose_keys(const char* needle, size_t m, const char* begin, const char* end) {
    uint32_t counts[256] = {};
    for (const char* p = begin; p < end; ++p)
        ++counts[static_cast<unsigned char>(*p)];
    auto count_at = [&](size_t k) { return counts[static_cast<unsigned char>(needle[k])]; };
    NeedleKeys keys{0, 0};
    for (size_t k = 1; k < m; ++k)
        if (count_at(k) < count_at(keys.key)) keys.key = k;
    if (m > 1) keys.check = keys.key == 0 ? 1 : 0;
    for (size_t k = 0; k < m; ++k)
        if (k != keys.key && count_at(k) < count_at(keys.check)) keys.check = k;
    return keys;
}

// First occurrence of needle[0..m) in [begin, end), or null.
const char* find_bytes(const char* begin, const char* end, const char* needle, size_t m,
                       NeedleKeys keys) {
    if (static_cast<size_t>(end - begin) < m) return nullptr;
    const int wanted = static_cast<unsigned char>(needle[keys.key]);
    const char* scan = begin + keys.key;
    const char* last = end - m + keys.key; // the key byte of the last place the needle fits
    while (scan <= last) {
        const char* hit = static_cast<const char*>(
            std::memchr(scan, wanted, static_cast<size_t>(last - scan) + 1));
        if (!hit) return nullptr;
        const char* start = hit - keys.key;
        if (start[keys.check] == needle[keys.check] && std::memcmp(start, needle, m) == 0)
            return start;
        scan = hit + 1;
    }
    return nullptr;
}

// Index within the block of the line whose text holds position at.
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

} // namespace

int32_t find_line(const LineList* list, int32_t first, const char* needle, size_t m) {
    if (first < 0) first = 0;
    NeedleKeys keys{0, 0};
    bool keys_chosen = false; // from a sample of the text at the first line searched
    int32_t base = 0;
    for (LineNode* node = list->head; node; node = block_of(node)->last->next) {
        LineBlock* block = block_of(node);
        int32_t count = static_cast<int32_t>(block->count);
        if (first < base + count) {
            uint32_t start = static_cast<uint32_t>(first > base ? first - base : 0);
            const char* text = block_node(block, start)->text;
            if (!keys_chosen) {
                size_t sample = std::min(static_cast<size_t>(block->text_end - text), SAMPLE_BYTES);
                keys = choose_keys(needle, m, text, text + sample);
                keys_chosen = true;
            }
            // Lines are separated by their NULs and the needle holds none, so a hit in the
            // block's text never spans two lines.
            const char* hit = find_bytes(text, block->text_end, needle, m, keys);
            if (hit) return base + static_cast<int32_t>(line_holding(block, hit));
        }
        base += count;
    }
    return -1;
}
