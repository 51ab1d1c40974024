// The two Snowball stemmers behind one, with a memory of the stems made.
#include "search_command/index_stemmer.h"

#include <string>
#include <unordered_map>

namespace {

// Enough for the vocabulary of a large archive's most frequent words; past it the memory
// starts again rather than grow without end.
constexpr size_t MOST_REMEMBERED = 1 << 18;

// The word with ё as е. Xapian's Russian stemmer knows no ё: it left "счёта" whole where it cut
// "счета" to "счет", so a form with ё never met the others. Snowball's later Russian stemmer
// begins by reading ё as е, and so does this one: the index's terms have е for both.
std::string without_yo(const std::string& word) {
    std::string out = word;
    for (size_t at = 0; (at = out.find("\xD1\x91", at)) != std::string::npos; at += 2)
        out.replace(at, 2, "\xD0\xB5");
    return out;
}

struct RussianEnglishStem : Xapian::StemImplementation {
    Xapian::Stem russian{"russian"};
    Xapian::Stem english{"english"};
    std::unordered_map<std::string, std::string> stems;

    // No room is set aside at the start: a query makes a stemmer for each file it shows and
    // stems a few words with it, and 2 MB of buckets cleared for each took half its time.

    std::string operator()(const std::string& word) override {
        auto found = stems.find(word);
        if (found != stems.end()) return found->second;
        // Terms are UTF-8: the Cyrillic block is U+0400-U+04FF, lead bytes 0xD0-0xD3.
        bool cyrillic = false;
        for (unsigned char c : word)
            if (c >= 0xD0 && c <= 0xD3) {
                cyrillic = true;
                break;
            }
        std::string stem = cyrillic ? russian(without_yo(word)) : english(word);
        if (stems.size() >= MOST_REMEMBERED) stems.clear();
        stems.emplace(word, stem);
        return stem;
    }

    std::string get_description() const override { return "russian+english"; }
};

} // namespace

Xapian::Stem russian_english_stemmer() {
    return Xapian::Stem(new RussianEnglishStem);
}
