// What a file's first bytes say of it: the share of control bytes, and UTF-8 with Cyrillic.
#include "document/text_kind.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TextKind, JudgesTheBytesAsTheyCome) {
    const std::string privet = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"; // Привет
    // Exactly TEXT_KIND_SAMPLE bytes long, and the replace below swaps equal lengths to keep it
    // so: a letter cut at the end is accepted here, while the 13-byte short file ending in the
    // same 0xD0 must be refused.
    std::string cut_at_sample = std::string(TEXT_KIND_SAMPLE, 'a');
    cut_at_sample.replace(0, privet.size(), privet);
    cut_at_sample.back() = '\xD0'; // a letter the sample's end cuts in two
    struct Case {
        const char* name;
        std::string bytes;
        // Rounded to nearest: 1 byte of 40 is 2.5 and gives 3, 1 of 21 is 4.76 and gives 5.
        int32_t control_percent;
        // Must follow the unrounded share: 1 of 21 and 1 of 20 both report 5, yet only the second
        // is not text.
        bool not_text;
        // One malformed sequence refuses the whole text, even after six good Cyrillic letters.
        bool utf8_cyrillic;
    } cases[] = {
        {"empty", "", 0, false, false},
        {"text's own control bytes", "a\tb\r\n\f\x1A", 0, false, false},
        {"printer codes",
         std::string("\x1B"
                     "E") +
             std::string(38, 'a'),
         3, false, false},
        {"just under the share", "\x01" + std::string(20, 'a'), 5, false, false},
        {"at the share", "\x01" + std::string(19, 'a'), 5, true, false},
        {"all NULs", std::string(8, '\0'), 100, true, false},
        {"UTF-8 Cyrillic", privet + "\r\n", 0, false, true},
        {"UTF-8 without Cyrillic", "caf\xC3\xA9\r\n", 0, false, false},
        {"CP866 Cyrillic", "\x8F\xE0\xA8\xA2\xA5\xE2\r\n", 0, false, false},
        {"an overlong form", privet + "\xC0\xAF", 0, false, false},
        {"a surrogate", privet + "\xED\xA0\x80", 0, false, false},
        {"cut at a short file's end", privet + "\xD0", 0, false, false},
        {"cut at the sample's end", cut_at_sample, 0, false, true},
    };
    for (const Case& c : cases) {
        // The size is passed along because the all-NUL case would measure as empty by strlen.
        TextKind kind = judge_text(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(kind.control_percent, c.control_percent) << c.name;
        EXPECT_EQ(kind.not_text, c.not_text) << c.name;
        EXPECT_EQ(kind.utf8_cyrillic, c.utf8_cyrillic) << c.name;
    }
}

} // namespace
