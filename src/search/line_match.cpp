// Matching in a line's visible text: text compared through its table, expressions through the
// regular expression library on the text in UTF-8.
#include "search/line_match.h"

#include "render/cp866_unicode.h"
#include "search/cp866_letters.h"

#include <algorithm>

namespace {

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
    if (scratch->starts.empty()) {
        // The subject once a line, for all its expressions.
        subject.clear();
        scratch->char_at.clear();
        unsigned char form[3];
        for (size_t k = 0; k < count; ++k) {
            scratch->starts.push_back(static_cast<uint32_t>(subject.size()));
            size_t n = utf8_encode(CP866_UNICODE[searcher.subject_fold[chars[k]]], form);
            subject.append(reinterpret_cast<const char*>(form), n);
            scratch->char_at.insert(scratch->char_at.end(), n, static_cast<uint32_t>(k));
        }
        scratch->starts.push_back(static_cast<uint32_t>(subject.size()));
        scratch->char_at.push_back(static_cast<uint32_t>(count));
    }
    scratch->ranges.clear();
    searcher.engine->find_all(pattern.code, subject.data(), subject.size(), &scratch->ranges);
    for (const ByteRange& range : scratch->ranges)
        out->push_back(LineMatch{scratch->char_at[range.start], scratch->char_at[range.end]});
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
        if (pattern.never) continue;
        if (pattern.regex)
            find_regex(searcher, pattern, chars, count, scratch, &found);
        else
            find_literal(pattern, searcher.options.whole_words, chars, count, &found);
    }
    if (&found == out) return !out->empty();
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
