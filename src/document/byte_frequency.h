// How often each byte value occurs in the text of CP866 documents, for the search to look for a
// needle's rarest bytes first.
#pragma once

#include <cstdint>

// Occurrences per million bytes of typical text: Russian prose with some Latin words, figures,
// punctuation, pseudographic tables and markup codes. An estimate, never 0, that only orders
// bytes by how rare they are.
uint32_t cp866_text_frequency(unsigned char byte);

// A letter of an alphabet in CP866 (or ASCII) and its share of running text.
struct LetterShare {
    unsigned char lower;
    unsigned char upper;
    uint32_t share; // in 1/10000 of the alphabet's letters
};

// а б в г д е ё ж з и й к л м н о п р с т у ф х ц ч ш щ ъ ы ь э ю я; also what the benchmark
// documents' Russian-like text is drawn from.
inline constexpr LetterShare RUSSIAN_LETTERS[] = {
    {0xA0, 0x80, 801},  {0xA1, 0x81, 159}, {0xA2, 0x82, 454}, {0xA3, 0x83, 170}, {0xA4, 0x84, 298},
    {0xA5, 0x85, 845},  {0xF1, 0xF0, 4},   {0xA6, 0x86, 94},  {0xA7, 0x87, 165}, {0xA8, 0x88, 735},
    {0xA9, 0x89, 121},  {0xAA, 0x8A, 349}, {0xAB, 0x8B, 440}, {0xAC, 0x8C, 321}, {0xAD, 0x8D, 670},
    {0xAE, 0x8E, 1097}, {0xAF, 0x8F, 281}, {0xE0, 0x90, 473}, {0xE1, 0x91, 547}, {0xE2, 0x92, 626},
    {0xE3, 0x93, 262},  {0xE4, 0x94, 26},  {0xE5, 0x95, 97},  {0xE6, 0x96, 48},  {0xE7, 0x97, 144},
    {0xE8, 0x98, 73},   {0xE9, 0x99, 36},  {0xEA, 0x9A, 4},   {0xEB, 0x9B, 190}, {0xEC, 0x9C, 174},
    {0xED, 0x9D, 32},   {0xEE, 0x9E, 64},  {0xEF, 0x9F, 201},
};
