// The letters of CP866 as the search compares them: case folding and ё = е, and which
// characters make up words, all worked out from the fonts' one byte-to-Unicode table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A table that maps every byte to the byte it compares as: itself, its lower-case letter, or
// (with yo_is_ye) ё and Ё as е and Е.
const unsigned char* fold_table(bool case_blind, bool yo_is_ye);

// Letters (Latin and Cyrillic), digits and the underscore: what a whole word is made of.
bool is_word_byte(unsigned char byte);

// Whether the code point is an upper-case letter of the Latin or Cyrillic alphabet.
bool is_upper_letter(uint32_t c);

// The code points of UTF-8 text; false when it is not UTF-8.
bool decode_utf8(const std::string& text, std::u32string* out);

// The UTF-8 form of each byte's character through the fonts' table, 1 to 3 bytes.
struct Utf8Form {
    unsigned char bytes[3];
    unsigned char length;
};
const Utf8Form* cp866_utf8_forms();

// The CP866 byte of a character the fonts draw, or -1.
int cp866_byte(uint32_t c);

// The CP866 bytes of UTF-8 text: false when it is not UTF-8 or holds a character with no byte
// (or U+0000, which no line holds).
bool utf8_to_cp866(const std::string& text, std::string* out);
