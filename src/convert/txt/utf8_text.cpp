// txt: the UTF-8 of the fonts' glyph codes, by tables of one and two bytes' forms, and on x86
// sixteen glyphs at a time in vector registers.
#include "convert/txt/utf8_text.h"

#include "render/cp866_unicode.h"

#include <cstdint>
#include <cstring>
#include <vector>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

// A byte's UTF-8 form, padded to four bytes so that it is copied in one move.
struct Utf8Char {
    unsigned char bytes[4];
    uint32_t length;
};

struct Utf8Table {
    Utf8Char chars[256];
};

Utf8Table make_utf8_table() {
    Utf8Table table{};
    for (int b = 0; b < 256; ++b) {
        Utf8Char& u = table.chars[b];
        u.length = static_cast<uint32_t>(utf8_encode(CP866_UNICODE[b], u.bytes));
    }
    return table;
}

const Utf8Table UTF8 = make_utf8_table();

// Two bytes' UTF-8 forms at once, indexed by the first byte plus 256 times the second: at most
// six bytes, the length in the top byte. Halving the steps through a line halves the chain of
// dependent moves that bounds the conversion's speed. Made on the first text conversion, not
// at every start of the program (it is half a megabyte).
const uint64_t* utf8_pairs() {
    static const std::vector<uint64_t> pairs = [] {
        std::vector<uint64_t> table(256 * 256);
        for (int second = 0; second < 256; ++second)
            for (int first = 0; first < 256; ++first) {
                const Utf8Char& a = UTF8.chars[first];
                const Utf8Char& b = UTF8.chars[second];
                unsigned char bytes[8] = {};
                std::memcpy(bytes, a.bytes, a.length);
                std::memcpy(bytes + a.length, b.bytes, b.length);
                bytes[7] = static_cast<unsigned char>(a.length + b.length);
                std::memcpy(&table[static_cast<size_t>(first + 256 * second)], bytes, 8);
            }
        return table;
    }();
    return pairs.data();
}

// The UTF-8 of count glyphs, two at a time by the pair table; returns the end of what was
// written, which may be followed by up to seven bytes of padding.
unsigned char* glyph_pairs_text(unsigned char* out, const unsigned char* glyphs, size_t count) {
    const uint64_t* pairs = utf8_pairs();
    size_t k = 0;
    for (; k + 1 < count; k += 2) {
        uint64_t pair = pairs[glyphs[k] + 256u * glyphs[k + 1]];
        unsigned char packed[8];
        std::memcpy(packed, &pair, 8);
        std::memcpy(out, packed, 8);
        out += packed[7];
    }
    if (k < count) {
        const Utf8Char& u = UTF8.chars[glyphs[k]];
        std::memcpy(out, u.bytes, 4);
        out += u.length;
    }
    return out;
}

#if defined(__x86_64__) || defined(__i386__)
#define TEXT_VECTORS 1
#define SSSE3_FUNCTION __attribute__((target("ssse3")))

// Running Russian text is nearly all printable ASCII and the letters А-я but Ё and ё, whose
// UTF-8 is simple: ASCII stays, 0x80-0xAF is D0 and the byte + 0x10, 0xE0-0xEF is D1 and the
// byte - 0x60. Sixteen such glyphs are converted at once: each becomes a lead and a trail
// byte, and the leads of the ASCII ones are squeezed out by a byte shuffle per eight glyphs,
// looked up by which of the eight are ASCII.
struct Squeeze {
    unsigned char shuffle[256][16];
    unsigned char length[256];
};

Squeeze make_squeeze() {
    Squeeze squeeze{};
    for (int mask = 0; mask < 256; ++mask) {
        int n = 0;
        for (int i = 0; i < 8; ++i) {
            if (!(mask & (1 << i))) squeeze.shuffle[mask][n++] = static_cast<unsigned char>(2 * i);
            squeeze.shuffle[mask][n++] = static_cast<unsigned char>(2 * i + 1);
        }
        squeeze.length[mask] = static_cast<unsigned char>(n);
        for (; n < 16; ++n)
            squeeze.shuffle[mask][n] = 0x80;
    }
    return squeeze;
}

const Squeeze SQUEEZE = make_squeeze();

SSSE3_FUNCTION __m128i bytes_within(__m128i bytes, int low, int high) {
    __m128i clamped = _mm_min_epu8(_mm_max_epu8(bytes, _mm_set1_epi8(static_cast<char>(low))),
                                   _mm_set1_epi8(static_cast<char>(high)));
    return _mm_cmpeq_epi8(clamped, bytes);
}

SSSE3_FUNCTION unsigned char* glyph_vectors_text(unsigned char* out, const unsigned char* glyphs,
                                                 size_t count) {
    size_t k = 0;
    for (; k + 16 <= count; k += 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(glyphs + k));
        __m128i ascii = bytes_within(bytes, 0x20, 0x7E);
        __m128i first_letters = bytes_within(bytes, 0x80, 0xAF);
        __m128i last_letters = bytes_within(bytes, 0xE0, 0xEF);
        unsigned ascii_mask = static_cast<unsigned>(_mm_movemask_epi8(ascii));
        if (ascii_mask == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
            out += 16;
            continue;
        }
        __m128i simple = _mm_or_si128(ascii, _mm_or_si128(first_letters, last_letters));
        if (_mm_movemask_epi8(simple) != 0xFFFF) {
            out = glyph_pairs_text(out, glyphs + k, 16);
            continue;
        }
        __m128i trail = _mm_or_si128(
            _mm_and_si128(ascii, bytes),
            _mm_or_si128(_mm_and_si128(first_letters, _mm_add_epi8(bytes, _mm_set1_epi8(0x10))),
                         _mm_and_si128(last_letters, _mm_sub_epi8(bytes, _mm_set1_epi8(0x60)))));
        __m128i lead = _mm_sub_epi8(_mm_set1_epi8(static_cast<char>(0xD1)),
                                    _mm_and_si128(first_letters, _mm_set1_epi8(1)));
        unsigned low = ascii_mask & 0xFF, high = ascii_mask >> 8;
        __m128i first_eight = _mm_shuffle_epi8(
            _mm_unpacklo_epi8(lead, trail),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(SQUEEZE.shuffle[low])));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), first_eight);
        out += SQUEEZE.length[low];
        __m128i last_eight = _mm_shuffle_epi8(
            _mm_unpackhi_epi8(lead, trail),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(SQUEEZE.shuffle[high])));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), last_eight);
        out += SQUEEZE.length[high];
    }
    return glyph_pairs_text(out, glyphs + k, count - k);
}

// Asked while the program's statics are made, so the processor is looked at first.
const bool HAS_SSSE3 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") != 0;
}();
#endif

} // namespace

unsigned char* glyphs_text(unsigned char* out, const unsigned char* glyphs, size_t count) {
#if defined(TEXT_VECTORS)
    if (count >= 16 && HAS_SSSE3) return glyph_vectors_text(out, glyphs, count);
#endif
    return glyph_pairs_text(out, glyphs, count);
}
