// find_line: the search of the document's storage for a string of bytes.
//
// A block's text is its lines one after another, each ended by one NUL or two (a CR LF), and
// nothing else: hidden lines and dropped chunks never reach it. The needle holds no NUL, so it
// is looked for in the whole text of a block at once and a match never spans two lines. The
// scan looks for three of the needle's bytes, those rarest in CP866 text, each at its offset in
// the needle, at 64 or 128 starting places at a time with vector compares, and compares the whole
// needle only where all three are. Which bytes are rare comes from a fixed table, not from the
// needle's ends: in Russian text any letter recurs every few dozen bytes, and a scan keyed on a
// common first or last letter stops at nearly every word. Two bytes still let a word of common
// letters through at about one place in a thousand, each a mispredicted branch and a compare:
// "пераона" took half as long again as a rarer word; the third byte makes such places rare.
#include "document/line_find.h"

#include "document/byte_frequency.h"
#include "document/line_blocks.h"
#include "document/test_knobs.h"
#include "document/vector_scans.h"

#include <cstdint>
#include <cstring>

namespace {

int vector_limit = SIMD_AVX2; // a test knob

// Three offsets into the needle: of its rarest byte, and of the two rarest at other offsets, of
// other values where the needle has them (a byte equal to one already chosen tells less). A
// needle of fewer bytes repeats its offsets.
struct NeedleKeys {
    size_t rare;
    size_t other;
    size_t third;
};

// The offset not in taken[0..count) whose byte is rarest, preferring bytes unlike theirs;
// taken[0] when every offset is taken (and the first offset when none is).
size_t next_key(const char* needle, size_t m, const size_t* taken, size_t count) {
    size_t best = taken[0];
    bool best_unlike = false;
    uint32_t best_frequency = 0;
    bool chosen = false;
    for (size_t k = 0; k < m; ++k) {
        bool is_taken = false, unlike = true;
        for (size_t t = 0; t < count; ++t) {
            is_taken = is_taken || taken[t] == k;
            unlike = unlike && needle[taken[t]] != needle[k];
        }
        if (is_taken) continue;
        uint32_t frequency = cp866_text_frequency(static_cast<unsigned char>(needle[k]));
        if (!chosen || (unlike && !best_unlike) ||
            (unlike == best_unlike && frequency < best_frequency)) {
            best = k;
            best_unlike = unlike;
            best_frequency = frequency;
            chosen = true;
        }
    }
    return best;
}

NeedleKeys choose_keys(const char* needle, size_t m) {
    size_t taken[3] = {0, 0, 0};
    for (size_t n = 0; n < 3; ++n)
        taken[n] = next_key(needle, m, taken, n);
    return NeedleKeys{taken[0], taken[1], taken[2]};
}

// First occurrence of needle[0..m) in [begin, end), or null, without vector instructions: the
// rare byte found with memchr, then the other two tested, then the whole needle compared.
const char* find_plain(const char* begin, const char* end, const char* needle, size_t m,
                       NeedleKeys keys) {
    if (static_cast<size_t>(end - begin) < m) return nullptr;
    const int wanted = static_cast<unsigned char>(needle[keys.rare]);
    const char* scan = begin + keys.rare;
    const char* last = end - m + keys.rare; // the rare byte of the last place the needle fits
    while (scan <= last) {
        const char* hit = static_cast<const char*>(
            std::memchr(scan, wanted, static_cast<size_t>(last - scan) + 1));
        if (!hit) return nullptr;
        const char* start = hit - keys.rare;
        if (start[keys.other] == needle[keys.other] && start[keys.third] == needle[keys.third] &&
            std::memcmp(start, needle, m) == 0)
            return start;
        scan = hit + 1;
    }
    return nullptr;
}

#if defined(DOCUMENT_SIMD)
// Starting places the vector scans test at a time: four vectors each. With AVX2 four of 32
// bytes measured 10–30 % faster than two, as close to a bare read of the storage as memchr is;
// eight of SSE2's 16 bytes measured slower than four.
constexpr size_t SSE2_STEP = 64;
#if defined(DOCUMENT_AVX2)
constexpr size_t AVX2_STEP = 128;
#endif

// The first of the places at + k, for the bits k of mask, where the whole needle is.
const char* first_match(const char* at, uint32_t mask, const char* needle, size_t m) {
    for (; mask; mask &= mask - 1) {
        const char* start = at + __builtin_ctz(mask);
        if (std::memcmp(start, needle, m) == 0) return start;
    }
    return nullptr;
}

// A byte of all ones for each of the 16 places from at where the needle's three key bytes are;
// wanted holds each key byte in every lane.
SSE2_FUNCTION __m128i key_places_sse2(const char* at, NeedleKeys keys, const __m128i* wanted) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + keys.rare));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + keys.other));
    __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + keys.third));
    return _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(a, wanted[0]), _mm_cmpeq_epi8(b, wanted[1])),
                         _mm_cmpeq_epi8(c, wanted[2]));
}

SSE2_FUNCTION uint32_t places_mask_sse2(__m128i low, __m128i high) {
    return static_cast<uint32_t>(_mm_movemask_epi8(low)) |
           static_cast<uint32_t>(_mm_movemask_epi8(high)) << 16;
}

// The scan, 16 bytes a vector. The loop takes a step of places while a needle at the last of
// them ends by end, so its loads never pass end; the rest goes to the plain scan.
SSE2_FUNCTION const char* find_sse2(const char* begin, const char* end, const char* needle,
                                    size_t m, NeedleKeys keys) {
    const __m128i wanted[3] = {_mm_set1_epi8(needle[keys.rare]), _mm_set1_epi8(needle[keys.other]),
                               _mm_set1_epi8(needle[keys.third])};
    const char* at = begin;
    while (static_cast<size_t>(end - at) >= SSE2_STEP + m - 1) {
        __m128i p0 = key_places_sse2(at, keys, wanted);
        __m128i p1 = key_places_sse2(at + 16, keys, wanted);
        __m128i p2 = key_places_sse2(at + 32, keys, wanted);
        __m128i p3 = key_places_sse2(at + 48, keys, wanted);
        if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(p0, p1), _mm_or_si128(p2, p3)))) {
            if (const char* hit = first_match(at, places_mask_sse2(p0, p1), needle, m)) return hit;
            if (const char* hit = first_match(at + 32, places_mask_sse2(p2, p3), needle, m))
                return hit;
        }
        at += SSE2_STEP;
    }
    return find_plain(at, end, needle, m, keys);
}

#if defined(DOCUMENT_AVX2)
// The same, 32 bytes a vector.
AVX2_FUNCTION __m256i key_places_avx2(const char* at, NeedleKeys keys, const __m256i* wanted) {
    __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + keys.rare));
    __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + keys.other));
    __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + keys.third));
    return _mm256_and_si256(
        _mm256_and_si256(_mm256_cmpeq_epi8(a, wanted[0]), _mm256_cmpeq_epi8(b, wanted[1])),
        _mm256_cmpeq_epi8(c, wanted[2]));
}

AVX2_FUNCTION const char* find_avx2(const char* begin, const char* end, const char* needle,
                                    size_t m, NeedleKeys keys) {
    const __m256i wanted[3] = {_mm256_set1_epi8(needle[keys.rare]),
                               _mm256_set1_epi8(needle[keys.other]),
                               _mm256_set1_epi8(needle[keys.third])};
    const char* at = begin;
    while (static_cast<size_t>(end - at) >= AVX2_STEP + m - 1) {
        const __m256i places[4] = {
            key_places_avx2(at, keys, wanted), key_places_avx2(at + 32, keys, wanted),
            key_places_avx2(at + 64, keys, wanted), key_places_avx2(at + 96, keys, wanted)};
        __m256i any = _mm256_or_si256(_mm256_or_si256(places[0], places[1]),
                                      _mm256_or_si256(places[2], places[3]));
        if (_mm256_movemask_epi8(any)) {
            for (size_t q = 0; q < 4; ++q) {
                uint32_t mask = static_cast<uint32_t>(_mm256_movemask_epi8(places[q]));
                if (const char* hit = first_match(at + 32 * q, mask, needle, m)) return hit;
            }
        }
        at += AVX2_STEP;
    }
    return find_plain(at, end, needle, m, keys);
}
#endif // DOCUMENT_AVX2
#endif

#if defined(DOCUMENT_WASM128)
// In the module: WebAssembly's own 16-byte vectors, eight a step, 128 places as AVX2 tests. A
// step twice the SSE2 one halves the loop's branches and the test of a whole step is one
// v128.any_true; it measured a little faster than the SSE2 scan through emscripten's mapping
// (1.0-1.8 x the native find against 1.6-2.2 x).
constexpr size_t WASM128_STEP = 128;

v128_t key_places_wasm128(const char* at, NeedleKeys keys, const v128_t* wanted) {
    v128_t a = wasm_v128_load(at + keys.rare);
    v128_t b = wasm_v128_load(at + keys.other);
    v128_t c = wasm_v128_load(at + keys.third);
    return wasm_v128_and(wasm_v128_and(wasm_i8x16_eq(a, wanted[0]), wasm_i8x16_eq(b, wanted[1])),
                         wasm_i8x16_eq(c, wanted[2]));
}

const char* find_wasm128(const char* begin, const char* end, const char* needle, size_t m,
                         NeedleKeys keys) {
    const v128_t wanted[3] = {wasm_i8x16_splat(needle[keys.rare]),
                              wasm_i8x16_splat(needle[keys.other]),
                              wasm_i8x16_splat(needle[keys.third])};
    const char* at = begin;
    while (static_cast<size_t>(end - at) >= WASM128_STEP + m - 1) {
        v128_t places[8];
        for (size_t q = 0; q < 8; ++q)
            places[q] = key_places_wasm128(at + 16 * q, keys, wanted);
        if (any_set_wasm128(places)) {
            for (size_t q = 0; q < 8; q += 2) {
                uint32_t mask = pair_mask_wasm128(places + q);
                if (const char* hit = first_match(at + 16 * q, mask, needle, m)) return hit;
            }
        }
        at += WASM128_STEP;
    }
    return find_plain(at, end, needle, m, keys);
}
#endif

// The scan the search takes: the widest usable, and in the module at the widest setting its own
// scan for WebAssembly's vectors.
Simd find_simd(int widest) {
#if defined(DOCUMENT_WASM128)
    if (widest >= SIMD_AVX2) return SIMD_WASM128;
#endif
    return usable_simd(widest);
}

const char* find_in_text(Simd simd, const char* begin, const char* end, const char* needle,
                         size_t m, NeedleKeys keys) {
#if defined(DOCUMENT_WASM128)
    if (simd == SIMD_WASM128) return find_wasm128(begin, end, needle, m, keys);
#endif
#if defined(DOCUMENT_SIMD)
#if defined(DOCUMENT_AVX2)
    if (simd == SIMD_AVX2) return find_avx2(begin, end, needle, m, keys);
#endif
    if (simd == SIMD_SSE2) return find_sse2(begin, end, needle, m, keys);
#endif
    (void)simd;
    return find_plain(begin, end, needle, m, keys);
}

} // namespace

void set_find_vector_limit(int widest) {
    vector_limit = widest;
}

int32_t find_line(const LineList* list, int32_t first, const char* needle, size_t m) {
    if (first < 0) first = 0;
    const NeedleKeys keys = choose_keys(needle, m);
    const Simd simd = find_simd(vector_limit);
    int32_t base = 0;
    for (LineNode* node = list->head; node; node = block_of(node)->last->next) {
        LineBlock* block = block_of(node);
        int32_t count = static_cast<int32_t>(block->count);
        if (first < base + count) {
            uint32_t start = static_cast<uint32_t>(first > base ? first - base : 0);
            const char* hit = find_in_text(simd, block_node(block, start)->text, block->text_end,
                                           needle, m, keys);
            if (hit) return base + static_cast<int32_t>(line_holding(block, hit));
        }
        base += count;
    }
    return -1;
}
