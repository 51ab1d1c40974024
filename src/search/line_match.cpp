// Matching in a line's visible text: text compared through its table, expressions through the
// regular expression library on the text in UTF-8.
#include "search/line_match.h"

#include "search/cp866_letters.h"

#include <algorithm>
#include <cstring>

namespace {

// The line's ends count as bounds, and only the characters beside the match are tested, not its
// own first and last. So "(a" is refused in "b(a", the same rule the expressions' lookarounds
// keep.
bool word_bounded(const unsigned char* chars, size_t count, size_t start, size_t end) {
    return (start == 0 || !is_word_byte(chars[start - 1])) &&
           (end == count || !is_word_byte(chars[end]));
}

void find_literal(const SearchPattern& pattern, bool whole_words, const unsigned char* chars,
                  size_t count, std::vector<LineMatch>* out) {
    const unsigned char* needle = reinterpret_cast<const unsigned char*>(pattern.literal.data());
    const size_t m = pattern.literal.size();
    const unsigned char* fold = pattern.fold;
    if (m > count) return;
    const unsigned char first = needle[0];
    for (size_t k = 0; k + m <= count;) {
        if (fold[chars[k]] == first) {
            size_t j = 1;
            while (j < m && fold[chars[k + j]] == needle[j])
                ++j;
            if (j == m && (!whole_words || word_bounded(chars, count, k, k + m))) {
                out->push_back(LineMatch{static_cast<uint32_t>(k), static_cast<uint32_t>(k + m)});
                // Going on after the match keeps matches apart: "aa" in "aaa" gives [0, 2) alone.
                // A match refused by its word bounds moves on by one character instead.
                k += m;
                continue;
            }
        }
        ++k;
    }
}

void find_regex(const Searcher& searcher, const SearchPattern& pattern, const unsigned char* chars,
                size_t count, MatchScratch* scratch, std::vector<LineMatch>* out) {
    std::string& subject = scratch->subject;
    std::vector<uint32_t>& starts = scratch->starts;
    // An empty starts marks a subject not yet built; find_line_matches empties it for each line.
    // Even an empty line gets one entry here, so a second expression reuses the work.
    if (starts.empty()) {
        // The subject once a line, for all its expressions.
        const Utf8Form* forms = cp866_utf8_forms();
        // Room for three bytes a character, because the copy below takes three whatever the form's
        // length; spare bytes are overwritten by the next form or cut off by the last resize.
        subject.resize(count * 3);
        starts.resize(count + 1);
        char* at = &subject[0];
        char* const first = at;
        for (size_t k = 0; k < count; ++k) {
            const Utf8Form& form = forms[searcher.subject_fold[chars[k]]];
            starts[k] = static_cast<uint32_t>(at - first);
            std::memcpy(at, form.bytes, 3);
            at += form.length;
        }
        starts[count] = static_cast<uint32_t>(at - first);
        subject.resize(static_cast<size_t>(at - first));
    }
    scratch->ranges.clear();
    searcher.engine->find_all(pattern.code, subject.data(), subject.size(), &scratch->ranges);
    // The character whose form holds a byte: the last start at or before it.
    auto char_of = [&](size_t byte) {
        // With forms of 1, 2 and 1 bytes starts is 0, 1, 3, 4: byte 3 gives character 2, and byte
        // 4, the subject's end, gives 3, the count.
        return static_cast<uint32_t>(std::upper_bound(starts.begin(), starts.end(), byte) -
                                     starts.begin() - 1);
    };
    for (const ByteRange& range : scratch->ranges)
        out->push_back(LineMatch{char_of(range.start), char_of(range.end)});
}

} // namespace

bool find_line_matches(const Searcher& searcher, const char* text, size_t count,
                       MatchScratch* scratch, std::vector<LineMatch>* out) {
    const unsigned char* chars = reinterpret_cast<const unsigned char*>(text);
    out->clear();
    scratch->starts.clear();
    std::vector<LineMatch>& found = searcher.patterns.size() == 1 ? *out : scratch->found;
    found.clear();
    for (const SearchPattern& pattern : searcher.patterns) {
        // A character outside CP866 cannot occur in the line, and folding stopped at it, so the
        // literal is cut short and must not be searched for.
        if (pattern.never) continue;
        if (pattern.regex)
            find_regex(searcher, pattern, chars, count, scratch, &found);
        else
            find_literal(pattern, searcher.options.whole_words, chars, count, &found);
    }
    if (&found == out) return !out->empty();
    // Sorted so, [2, 5), [2, 3), [4, 6), [5, 7) leaves [2, 5) and [5, 7): comparing with the last
    // one taken is enough, since starts never go back.
    std::sort(found.begin(), found.end(), [](const LineMatch& a, const LineMatch& b) {
        return a.start != b.start ? a.start < b.start : a.end > b.end;
    });
    for (const LineMatch& match : found) {
        if (!out->empty()) {
            const LineMatch& last = out->back();
            // An empty match where a taken one starts or inside it overlaps it too.
            if (match.start < last.end || (match.start == last.start)) continue;
        }
        out->push_back(match);
    }
    return !out->empty();
}
