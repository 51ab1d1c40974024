// The frequency of each byte in CP866 text, built at compile time from letter frequencies and
// estimates of everything else a DOS-era document holds.
//
// The Russian and English letter frequencies are the usual ones for running text. Of a million
// bytes, letters of the Russian alphabet make about 665,000 (640,000 lower case, 25,000 capitals
// opening sentences and names), Latin letters about 29,000, and spaces about 160,000 (between
// words, and the indents and columns of DOS layouts); the rest is punctuation, figures, the
// pseudographics of tables and frames, and markup codes. Only the order matters: the search keys
// on the needle's bytes that come last in it.
#include "document/byte_frequency.h"

#include <array>

namespace {

constexpr LetterShare ENGLISH[] = {
    {'a', 'A', 817}, {'b', 'B', 149}, {'c', 'C', 278}, {'d', 'D', 425}, {'e', 'E', 1270},
    {'f', 'F', 223}, {'g', 'G', 202}, {'h', 'H', 609}, {'i', 'I', 697}, {'j', 'J', 15},
    {'k', 'K', 77},  {'l', 'L', 403}, {'m', 'M', 241}, {'n', 'N', 675}, {'o', 'O', 751},
    {'p', 'P', 193}, {'q', 'Q', 10},  {'r', 'R', 599}, {'s', 'S', 633}, {'t', 'T', 906},
    {'u', 'U', 276}, {'v', 'V', 98},  {'w', 'W', 236}, {'x', 'X', 15},  {'y', 'Y', 197},
    {'z', 'Z', 7},
};

struct ByteCount {
    unsigned char byte;
    uint32_t per_million;
};

constexpr ByteCount OTHERS[] = {
    {' ', 160000},
    {'\t', 300},
    {'\r', 5}, // a CR not before a line feed stays in its line
    // Punctuation and symbols.
    {',', 14000},
    {'.', 11000},
    {'-', 3000},
    {'"', 1500},
    {':', 1500},
    {'(', 1000},
    {')', 1000},
    {';', 600},
    {'!', 300},
    {'?', 300},
    {'/', 300},
    {'\'', 200},
    {'*', 200},
    {'=', 200},
    {'_', 200},
    {'+', 100},
    {'%', 100},
    // Figures: numbered paragraphs, dates and tables.
    {'0', 4000},
    {'1', 5000},
    {'2', 3000},
    {'3', 2500},
    {'4', 2000},
    {'5', 2200},
    {'6', 1800},
    {'7', 1700},
    {'8', 1800},
    {'9', 2500},
    // The markup escape, which opens every font change and underline.
    {0xFF, 3000},
    // Frames and tables: ─ ═ │ ║ make their lines, the corners and joins their meetings.
    {0xC4, 3000},
    {0xCD, 2000},
    {0xB3, 2000},
    {0xBA, 1000},
    {0xDA, 100}, // ┌
    {0xBF, 100}, // ┐
    {0xC0, 100}, // └
    {0xD9, 100}, // ┘
    {0xC3, 100}, // ├
    {0xB4, 100}, // ┤
    {0xC2, 100}, // ┬
    {0xC1, 100}, // ┴
    {0xC5, 100}, // ┼
    {0xC9, 100}, // ╔
    {0xBB, 100}, // ╗
    {0xC8, 100}, // ╚
    {0xBC, 100}, // ╝
    {0xCC, 100}, // ╠
    {0xB9, 100}, // ╣
    {0xCB, 100}, // ╦
    {0xCA, 100}, // ╩
    {0xCE, 100}, // ╬
    // Shades and blocks: ░ ▒ ▓ █ ▄ ▌ ▐ ▀
    {0xB0, 50},
    {0xB1, 50},
    {0xB2, 50},
    {0xDB, 50},
    {0xDC, 50},
    {0xDD, 50},
    {0xDE, 50},
    {0xDF, 50},
    // ° ∙ · № ■
    {0xF8, 20},
    {0xF9, 20},
    {0xFA, 20},
    {0xFC, 50},
    {0xFE, 20},
};

// Printable ASCII symbols not named above, and the mixed single and double frame pieces.
constexpr uint32_t RARE_SYMBOL = 20;
// Control codes and the Ukrainian and Belarusian letters, which Russian text hardly has.
constexpr uint32_t RAREST = 2;

constexpr std::array<uint32_t, 256> make_frequencies() {
    std::array<uint32_t, 256> table{};
    for (int byte = 0; byte < 256; ++byte)
        table[byte] =
            (byte >= 0x20 && byte < 0x7F) || (byte >= 0xB0 && byte < 0xE0) ? RARE_SYMBOL : RAREST;
    for (const LetterShare& letter : RUSSIAN_LETTERS) {
        table[letter.lower] = letter.share * 64; // 640,000 per million
        table[letter.upper] = letter.share * 5 / 2 + 1;
    }
    for (const LetterShare& letter : ENGLISH) {
        table[letter.lower] = letter.share * 5 / 2 + 1; // 25,000 per million
        table[letter.upper] = letter.share * 2 / 5 + 1;
    }
    for (const ByteCount& count : OTHERS)
        table[count.byte] = count.per_million;
    return table;
}

constexpr std::array<uint32_t, 256> FREQUENCIES = make_frequencies();

} // namespace

uint32_t cp866_text_frequency(unsigned char byte) {
    return FREQUENCIES[byte];
}
