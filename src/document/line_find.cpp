// find_line: the search of the document's storage for a string of bytes.
//
// A block's text is its lines one after another, each ended by one NUL or two (a CR LF), and
// nothing else: hidden lines and dropped chunks never reach it. The needle holds no NUL, so it
// is looked for in the whole text of a block at once and a match never spans two lines. The
// scan looks for two of the needle's bytes, those rarest in CP866 text, each at its offset in
// the needle, at 64 starting places at a time with vector compares, and compares the whole
// needle only where both are. Which bytes are rare comes from a fixed table, not from the
// needle's ends: in Russian text any letter recurs every few dozen bytes, and a scan keyed on a
// common first or last letter stops at nearly every word.
#include "document/byte_frequency.h"
#include "document/line_blocks.h"
#include "document/test_knobs.h"
#include "document/vector_scans.h"

#include <cstdint>
#include <cstring>

namespace {

int vector_limit = SIMD_AVX2; // a test knob

// Two offsets into the needle: of its rarest byte, and of the rarest at another offset, of
// another value where the needle has one (a second byte equal to the first tells less).
struct NeedlePair {
    size_t rare;
    size_t other;
};

NeedlePair choose_pair(const char* needle, size_t m) {
    auto frequency = [needle](size_t k) {
        return cp866_text_frequency(static_cast<unsigned char>(needle[k]));
    };
    NeedlePair pair{0, 0};
    for (size_t k = 1; k < m; ++k)
        if (frequency(k) < frequency(pair.rare)) pair.rare = k;
    bool chosen = false, other_differs = false;
    for (size_t k = 0; k < m; ++k) {
        if (k == pair.rare) continue;
        bool differs = needle[k] != needle[pair.rare];
        if (!chosen || (differs && !other_differs) ||
            (differs == other_differs && frequency(k) < frequency(pair.other))) {
            pair.other = k;
            other_differs = differs;
            chosen = true;
        }
    }
    return pair;
}

// First occurrence of needle[0..m) in [begin, end), or null, without vector instructions: the
// rare byte found with memchr, then the other tested, then the whole needle compared.
const char* find_plain(const char* begin, const char* end, const char* needle, size_t m,
                       NeedlePair pair) {
    if (static_cast<size_t>(end - begin) < m) return nullptr;
    const int wanted = static_cast<unsigned char>(needle[pair.rare]);
    const char* scan = begin + pair.rare;
    const char* last = end - m + pair.rare; // the rare byte of the last place the needle fits
    while (scan <= last) {
        const char* hit = static_cast<const char*>(
            std::memchr(scan, wanted, static_cast<size_t>(last - scan) + 1));
        if (!hit) return nullptr;
        const char* start = hit - pair.rare;
        if (start[pair.other] == needle[pair.other] && std::memcmp(start, needle, m) == 0)
            return start;
        scan = hit + 1;
    }
    return nullptr;
}

#if defined(DOCUMENT_SIMD)
// Starting places the vector scans test at a time.
constexpr size_t STEP = 64;

// The first of the places at + k, for the bits k of mask, where the whole needle is.
const char* first_match(const char* at, uint32_t mask, const char* needle, size_t m) {
    for (; mask; mask &= mask - 1) {
        const char* start = at + __builtin_ctz(mask);
        if (std::memcmp(start, needle, m) == 0) return start;
    }
    return nullptr;
}

// A byte of all ones for each of the 16 places from at where the needle's pair of bytes is.
SSE2_FUNCTION __m128i pair_places_sse2(const char* at, NeedlePair pair, __m128i rare,
                                       __m128i other) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + pair.rare));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + pair.other));
    return _mm_and_si128(_mm_cmpeq_epi8(a, rare), _mm_cmpeq_epi8(b, other));
}

SSE2_FUNCTION uint32_t places_mask_sse2(__m128i low, __m128i high) {
    return static_cast<uint32_t>(_mm_movemask_epi8(low)) |
           static_cast<uint32_t>(_mm_movemask_epi8(high)) << 16;
}

// The scan, 16 bytes a vector. The loop takes STEP places while a needle at the last of them
// ends by end, so its loads never pass end; the rest goes to the plain scan.
SSE2_FUNCTION const char* find_sse2(const char* begin, const char* end, const char* needle,
                                    size_t m, NeedlePair pair) {
    const __m128i rare = _mm_set1_epi8(needle[pair.rare]);
    const __m128i other = _mm_set1_epi8(needle[pair.other]);
    const char* at = begin;
    while (static_cast<size_t>(end - at) >= STEP + m - 1) {
        __m128i p0 = pair_places_sse2(at, pair, rare, other);
        __m128i p1 = pair_places_sse2(at + 16, pair, rare, other);
        __m128i p2 = pair_places_sse2(at + 32, pair, rare, other);
        __m128i p3 = pair_places_sse2(at + 48, pair, rare, other);
        if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(p0, p1), _mm_or_si128(p2, p3)))) {
            if (const char* hit = first_match(at, places_mask_sse2(p0, p1), needle, m)) return hit;
            if (const char* hit = first_match(at + 32, places_mask_sse2(p2, p3), needle, m))
                return hit;
        }
        at += STEP;
    }
    return find_plain(at, end, needle, m, pair);
}

// The same, 32 bytes a vector.
AVX2_FUNCTION __m256i pair_places_avx2(const char* at, NeedlePair pair, __m256i rare,
                                       __m256i other) {
    __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + pair.rare));
    __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + pair.other));
    return _mm256_and_si256(_mm256_cmpeq_epi8(a, rare), _mm256_cmpeq_epi8(b, other));
}

AVX2_FUNCTION const char* find_avx2(const char* begin, const char* end, const char* needle,
                                    size_t m, NeedlePair pair) {
    const __m256i rare = _mm256_set1_epi8(needle[pair.rare]);
    const __m256i other = _mm256_set1_epi8(needle[pair.other]);
    const char* at = begin;
    while (static_cast<size_t>(end - at) >= STEP + m - 1) {
        __m256i low = pair_places_avx2(at, pair, rare, other);
        __m256i high = pair_places_avx2(at + 32, pair, rare, other);
        if (!_mm256_testz_si256(_mm256_or_si256(low, high), _mm256_or_si256(low, high))) {
            uint32_t low_mask = static_cast<uint32_t>(_mm256_movemask_epi8(low));
            if (const char* hit = first_match(at, low_mask, needle, m)) return hit;
            uint32_t high_mask = static_cast<uint32_t>(_mm256_movemask_epi8(high));
            if (const char* hit = first_match(at + 32, high_mask, needle, m)) return hit;
        }
        at += STEP;
    }
    return find_plain(at, end, needle, m, pair);
}
#endif

const char* find_in_text(Simd simd, const char* begin, const char* end, const char* needle,
                         size_t m, NeedlePair pair) {
#if defined(DOCUMENT_SIMD)
    if (simd == SIMD_AVX2) return find_avx2(begin, end, needle, m, pair);
    if (simd == SIMD_SSE2) return find_sse2(begin, end, needle, m, pair);
#endif
    (void)simd;
    return find_plain(begin, end, needle, m, pair);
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

void set_find_vector_limit(int widest) {
    vector_limit = widest;
}

int32_t find_line(const LineList* list, int32_t first, const char* needle, size_t m) {
    if (first < 0) first = 0;
    const NeedlePair pair = choose_pair(needle, m);
    const Simd simd = usable_simd(vector_limit);
    int32_t base = 0;
    for (LineNode* node = list->head; node; node = block_of(node)->last->next) {
        LineBlock* block = block_of(node);
        int32_t count = static_cast<int32_t>(block->count);
        if (first < base + count) {
            uint32_t start = static_cast<uint32_t>(first > base ? first - base : 0);
            const char* hit = find_in_text(simd, block_node(block, start)->text, block->text_end,
                                           needle, m, pair);
            if (hit) return base + static_cast<int32_t>(line_holding(block, hit));
        }
        base += count;
    }
    return -1;
}
