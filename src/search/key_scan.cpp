// The key scan: three of the key's bytes, the rarest in CP866 text with all their case forms,
// tested at 64 places at a time with vector compares (128 in the module), and the whole key
// compared through the table only where all three are, as the document's find does for exact
// bytes.
#include "search/key_scan.h"

#include "document/byte_frequency.h"
#include "document/vector_scans.h"

#include <cstring>

namespace {

int vector_limit = SIMD_SSE2; // a test knob

// How often any byte of a place's forms occurs.
uint32_t place_frequency(const unsigned char* variants, int count) {
    uint32_t sum = 0;
    for (int k = 0; k < count; ++k)
        sum += cp866_text_frequency(variants[k]);
    return sum;
}

bool key_at(const KeyScan& scan, const unsigned char* at) {
    for (size_t k = 0; k < scan.length; ++k)
        if (scan.fold[at[k]] != scan.key[k]) return false;
    return true;
}

bool is_place_form(const KeyScan& scan, int place, unsigned char b) {
    for (int k = 0; k < scan.counts[place]; ++k)
        if (scan.variants[place][k] == b) return true;
    return false;
}

const unsigned char* find_plain(const KeyScan& scan, const unsigned char* from,
                                const unsigned char* end) {
    if (static_cast<size_t>(end - from) < scan.length) return end;
    const unsigned char* last = end - scan.length;
    const size_t rare = scan.places[0];
    for (const unsigned char* at = from; at <= last; ++at)
        if (is_place_form(scan, 0, at[rare]) && key_at(scan, at)) return at;
    return end;
}

#if defined(DOCUMENT_WASM128)
// In the module: WebAssembly's own 16-byte vectors, eight a step, each place's forms in
// locals rather than in an array on the stack, and a step with no place of all three taken by
// one v128.any_true.
constexpr size_t WASM128_STEP = 128;

// The places' forms, each padded to FORMS with its first; FORMS is 2 (most letters: the
// two cases) or 4 (е Е ё Ё).
template <int FORMS> struct PlaceForms { v128_t forms[3][FORMS]; };

template <int FORMS>
v128_t key_places_wasm128(const KeyScan& scan, const PlaceForms<FORMS>& forms,
                          const unsigned char* at) {
    v128_t all = wasm_i8x16_splat(-1);
    for (int p = 0; p < 3; ++p) {
        const v128_t bytes = wasm_v128_load(at + scan.places[p]);
        v128_t any = wasm_i8x16_eq(bytes, forms.forms[p][0]);
        for (int k = 1; k < FORMS; ++k)
            any = wasm_v128_or(any, wasm_i8x16_eq(bytes, forms.forms[p][k]));
        all = wasm_v128_and(all, any);
    }
    return all;
}

// The loop takes a step while a key at its last place ends by end, so no load passes end.
template <int FORMS>
const unsigned char* find_wasm128(const KeyScan& scan, const unsigned char* from,
                                  const unsigned char* end) {
    PlaceForms<FORMS> forms;
    for (int p = 0; p < 3; ++p)
        for (int k = 0; k < FORMS; ++k)
            forms.forms[p][k] =
                wasm_i8x16_splat(static_cast<int8_t>(scan.variants[p][k < scan.counts[p] ? k : 0]));
    const unsigned char* at = from;
    while (static_cast<size_t>(end - at) >= WASM128_STEP + scan.length - 1) {
        v128_t places[8];
        for (size_t q = 0; q < 8; ++q)
            places[q] = key_places_wasm128(scan, forms, at + 16 * q);
        if (any_set_wasm128(places)) {
            for (size_t q = 0; q < 8; q += 2) {
                uint32_t mask = pair_mask_wasm128(places + q);
                for (; mask; mask &= mask - 1) {
                    const unsigned char* start = at + 16 * q + __builtin_ctz(mask);
                    if (key_at(scan, start)) return start;
                }
            }
        }
        at += WASM128_STEP;
    }
    return find_plain(scan, at, end);
}

const unsigned char* find_vector(const KeyScan& scan, const unsigned char* from,
                                 const unsigned char* end) {
    if (scan.counts[0] > 2 || scan.counts[1] > 2 || scan.counts[2] > 2)
        return find_wasm128<4>(scan, from, end);
    return find_wasm128<2>(scan, from, end);
}
#elif defined(DOCUMENT_SIMD)
constexpr size_t STEP = 64;

// A byte of all ones at each of the 16 places from at whose byte at the place's offset is one
// of its forms.
SSE2_FUNCTION __m128i place_forms(const KeyScan& scan, const __m128i (*forms)[4], int place,
                                  const unsigned char* at) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + scan.places[place]));
    __m128i any = _mm_cmpeq_epi8(bytes, forms[place][0]);
    for (int k = 1; k < scan.counts[place]; ++k)
        any = _mm_or_si128(any, _mm_cmpeq_epi8(bytes, forms[place][k]));
    return any;
}

SSE2_FUNCTION uint32_t key_places(const KeyScan& scan, const __m128i (*forms)[4],
                                  const unsigned char* at) {
    __m128i all = _mm_and_si128(
        _mm_and_si128(place_forms(scan, forms, 0, at), place_forms(scan, forms, 1, at)),
        place_forms(scan, forms, 2, at));
    return static_cast<uint32_t>(_mm_movemask_epi8(all));
}

// The loop takes a step while a key at its last place ends by end, so no load passes end.
SSE2_FUNCTION const unsigned char* find_sse2(const KeyScan& scan, const unsigned char* from,
                                             const unsigned char* end) {
    __m128i forms[3][4];
    for (int p = 0; p < 3; ++p)
        for (int k = 0; k < scan.counts[p]; ++k)
            forms[p][k] = _mm_set1_epi8(static_cast<char>(scan.variants[p][k]));
    const unsigned char* at = from;
    while (static_cast<size_t>(end - at) >= STEP + scan.length - 1) {
        uint64_t mask = static_cast<uint64_t>(key_places(scan, forms, at)) |
                        static_cast<uint64_t>(key_places(scan, forms, at + 16)) << 16 |
                        static_cast<uint64_t>(key_places(scan, forms, at + 32)) << 32 |
                        static_cast<uint64_t>(key_places(scan, forms, at + 48)) << 48;
        for (; mask; mask &= mask - 1) {
            const unsigned char* start = at + __builtin_ctzll(mask);
            if (key_at(scan, start)) return start;
        }
        at += STEP;
    }
    return find_plain(scan, at, end);
}

const unsigned char* find_vector(const KeyScan& scan, const unsigned char* from,
                                 const unsigned char* end) {
    return find_sse2(scan, from, end);
}
#endif

} // namespace

KeyScan prepare_key_scan(const std::string& key, const unsigned char* fold) {
    KeyScan scan{};
    scan.key = reinterpret_cast<const unsigned char*>(key.data());
    scan.length = key.size();
    scan.fold = fold;
    for (int p = 0; p < 3; ++p) {
        // The rarest place not taken, preferring bytes unlike those taken; a key shorter than
        // three repeats its places.
        size_t best = scan.places[0];
        uint32_t best_frequency = 0;
        bool best_unlike = false, chosen = false;
        for (size_t k = 0; k < scan.length; ++k) {
            bool taken = false, unlike = true;
            for (int t = 0; t < p; ++t) {
                taken = taken || scan.places[t] == k;
                unlike = unlike && scan.key[scan.places[t]] != scan.key[k];
            }
            if (taken) continue;
            unsigned char forms[4];
            int count = 0;
            for (int b = 0; b < 256 && count < 4; ++b)
                if (fold[b] == scan.key[k]) forms[count++] = static_cast<unsigned char>(b);
            uint32_t frequency = place_frequency(forms, count);
            if (!chosen || (unlike && !best_unlike) ||
                (unlike == best_unlike && frequency < best_frequency)) {
                best = k;
                best_frequency = frequency;
                best_unlike = unlike;
                chosen = true;
            }
        }
        scan.places[p] = best;
        int count = 0;
        for (int b = 0; b < 256 && count < 4; ++b)
            if (fold[b] == scan.key[best])
                scan.variants[p][count++] = static_cast<unsigned char>(b);
        scan.counts[p] = count;
    }
    scan.simd = usable_simd(vector_limit);
    return scan;
}

const unsigned char* find_key(const KeyScan& scan, const unsigned char* from,
                              const unsigned char* end) {
    if (from >= end) return end;
#if defined(DOCUMENT_SIMD) || defined(DOCUMENT_WASM128)
    if (scan.simd >= SIMD_SSE2) return find_vector(scan, from, end);
#endif
    return find_plain(scan, from, end);
}

bool holds_rarest_key_byte(const KeyScan& scan, const unsigned char* bytes, size_t length) {
    for (int k = 0; k < scan.counts[0]; ++k)
        if (std::memchr(bytes, scan.variants[0][k], length)) return true;
    return false;
}

void set_key_scan_vector_limit(int widest) {
    vector_limit = widest;
}
