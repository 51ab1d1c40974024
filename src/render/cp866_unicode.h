// The Unicode character of every byte as the fonts draw it: CP866 for 0x20-0x7E and
// 0x80-0xFF, and the IBM PC's pictures for 0x01-0x1F and 0x7F (the control codes show as
// smileys, suits, arrows and a house, so box drawing, blocks and symbols read the same as text
// as on the screen).
#pragma once

#include <cstddef>
#include <cstdint>

// The tab keeps U+0009 (it moves the column and draws nothing); NUL, which no loaded line
// holds, is U+0000.
extern const uint32_t CP866_UNICODE[256];

// Writes the UTF-8 form of c (below U+10000, as every character of the table is) into out and
// returns its length, 1 to 3 bytes.
size_t utf8_encode(uint32_t c, unsigned char out[3]);
