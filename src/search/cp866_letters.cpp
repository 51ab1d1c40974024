// The letter tables, made once from the byte-to-Unicode table.
#include "search/cp866_letters.h"

#include "render/cp866_unicode.h"

namespace {

// Capitals sit a fixed distance below their small letters: Ё is U+0401, and 0x401 + 80 = 0x451, ё.
// Anything else comes back unchanged, so callers test for a capital by comparing the result with
// c.
uint32_t lower_letter(uint32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c >= 0x0410 && c <= 0x042F) return c + 32; // А..Я
    if (c >= 0x0400 && c <= 0x040F) return c + 80; // Ѐ..Џ: Ё, Є, Ї, Ў
    return c;
}

struct LetterTables {
    unsigned char fold[4][256]; // by case_blind * 2 + yo_is_ye
    bool word[256];
    int16_t byte_of_bmp[0x10000]; // the byte of each character below U+10000, or -1
    Utf8Form utf8[256];
};

// Built on the first call and shared by every later one; the language makes that first
// initialization safe between threads.
const LetterTables& letter_tables() {
    static const LetterTables tables = [] {
        LetterTables t;
        for (int16_t& b : t.byte_of_bmp)
            b = -1;
        for (int b = 0; b < 256; ++b) {
            uint32_t c = CP866_UNICODE[b];
            // When two bytes draw the same character, the lower byte keeps it.
            if (t.byte_of_bmp[c] < 0) t.byte_of_bmp[c] = static_cast<int16_t>(b);
            t.utf8[b].length = static_cast<unsigned char>(utf8_encode(c, t.utf8[b].bytes));
        }
        // NUL is the table's U+0000 and no line's character.
        t.byte_of_bmp[0] = -1;
        auto byte_of = [&](uint32_t c) { return t.byte_of_bmp[c]; };
        // A second pass, because the byte of a lower-case letter is known only once byte_of_bmp is
        // filled.
        for (int b = 0; b < 256; ++b) {
            uint32_t c = CP866_UNICODE[b];
            uint32_t lower = lower_letter(c);
            // A capital whose small letter has no byte folds to itself.
            int lower_byte = byte_of(lower) >= 0 ? byte_of(lower) : b;
            for (int mode = 0; mode < 4; ++mode) {
                bool blind = mode >= 2, yo = mode & 1;
                uint32_t folded = blind ? lower : c;
                int out = blind ? lower_byte : b;
                // Tests the character after case folding, so Ё becomes е in mode 3 but Е in mode
                // 1.
                if (yo && (folded == 0x0451 || folded == 0x0401))      // ё Ё
                    out = byte_of(folded == 0x0451 ? 0x0435 : 0x0415); // е Е
                t.fold[mode][b] = static_cast<unsigned char>(out);
            }
            // lower != c takes in the capitals; the ranges after it add the small letters.
            t.word[b] = (c >= '0' && c <= '9') || c == '_' || lower != c ||
                        (c >= 'a' && c <= 'z') || (c >= 0x0430 && c <= 0x045F);
        }
        return t;
    }();
    return tables;
}

} // namespace

const unsigned char* fold_table(bool case_blind, bool yo_is_ye) {
    return letter_tables().fold[(case_blind ? 2 : 0) + (yo_is_ye ? 1 : 0)];
}

bool is_word_byte(unsigned char byte) {
    return letter_tables().word[byte];
}

bool is_upper_letter(uint32_t c) {
    return lower_letter(c) != c;
}

// Empty text succeeds with no characters. On failure out keeps those decoded before the bad
// sequence.
bool decode_utf8(const std::string& text, std::u32string* out) {
    out->clear();
    size_t k = 0;
    while (k < text.size()) {
        unsigned char b = static_cast<unsigned char>(text[k]);
        // Zero marks a byte that can't begin a character: a continuation byte, 0xC0 or 0xC1
        // (overlong forms only), or 0xF5 and up.
        size_t n = b < 0x80                ? 1
                   : b >= 0xC2 && b < 0xE0 ? 2
                   : b >= 0xE0 && b < 0xF0 ? 3
                   : b >= 0xF0 && b < 0xF5 ? 4
                                           : 0;
        if (n == 0 || k + n > text.size()) return false;
        // The shift leaves the lead byte's payload bits: for 0xD0 0x81, 0xD0 & 0x1F = 0x10, then
        // 0x10 << 6 | 1 = 0x401, Ё.
        uint32_t c = n == 1 ? b : b & (0x7F >> n);
        for (size_t i = 1; i < n; ++i) {
            unsigned char t = static_cast<unsigned char>(text[k + i]);
            if ((t & 0xC0) != 0x80) return false;
            c = c << 6 | (t & 0x3F);
        }
        // Overlong forms, surrogates and values past Unicode.
        if ((n == 3 && c < 0x800) || (n == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
            (c >= 0xD800 && c <= 0xDFFF))
            return false;
        out->push_back(c);
        k += n;
    }
    return true;
}

const Utf8Form* cp866_utf8_forms() {
    return letter_tables().utf8;
}

int cp866_byte(uint32_t c) {
    if (c >= 0x10000) return -1;
    return letter_tables().byte_of_bmp[c];
}

// Malformed text leaves out untouched, but a character without a byte leaves the bytes converted
// before it.
bool utf8_to_cp866(const std::string& text, std::string* out) {
    std::u32string chars;
    if (!decode_utf8(text, &chars)) return false;
    out->clear();
    for (uint32_t c : chars) {
        int b = cp866_byte(c);
        if (b < 0) return false;
        out->push_back(static_cast<char>(b));
    }
    return true;
}
