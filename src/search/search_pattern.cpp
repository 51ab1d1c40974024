// The patterns prepared for the scan.
#include "search/search_pattern.h"

#include "search/cp866_letters.h"

namespace {

bool is_ascii_alnum(uint32_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Characters that make a pattern a regular expression rather than text.
bool has_regex_syntax(const std::u32string& pattern) {
    for (uint32_t c : pattern)
        if (c < 0x80 && std::u32string(U"\\^$.|?*+()[]{}").find(c) != std::u32string::npos)
            return true;
    return false;
}

// The index after the group that opens at open (a "(" outside a class), or npos when it does
// not close.
size_t after_group(const std::u32string& p, size_t open);

// The index after the class that opens at open ("["), or npos.
size_t after_class(const std::u32string& p, size_t open) {
    size_t k = open + 1;
    if (k < p.size() && p[k] == '^') ++k;
    if (k < p.size() && p[k] == ']') ++k; // a "]" first is a member
    while (k < p.size()) {
        if (p[k] == '\\') {
            k += 2;
        } else if (p[k] == '[' && k + 1 < p.size() && p[k + 1] == ':') {
            // The "]" of a named set does not close the class: in "[[:digit:]x]" the search finds
            // 8, k goes on at 10 and 12 is returned.
            size_t close = p.find(U":]", k + 2);
            if (close == std::u32string::npos) return close;
            k = close + 2;
        } else if (p[k] == ']') {
            return k + 1;
        } else {
            ++k;
        }
    }
    return std::u32string::npos;
}

// Walks to the matching ")" by calling itself for inner groups and after_class for classes, so the
// first ")" of "(a[)]b)" is passed over and 7 is returned.
size_t after_group(const std::u32string& p, size_t open) {
    size_t k = open + 1;
    while (k < p.size()) {
        if (p[k] == '\\') {
            k += 2;
        } else if (p[k] == '[') {
            k = after_class(p, k);
            if (k == std::u32string::npos) return k;
        } else if (p[k] == '(') {
            k = after_group(p, k);
            if (k == std::u32string::npos) return k;
        } else if (p[k] == ')') {
            return k + 1;
        } else {
            ++k;
        }
    }
    return std::u32string::npos;
}

// The index after a counted quantifier "{n}", "{n,}", "{n,m}" (or "{,m}") at open, with its
// least count, or npos when the brace is a plain character.
size_t after_count(const std::u32string& p, size_t open, unsigned* least) {
    size_t k = open + 1;
    unsigned n = 0;
    bool digits = false;
    while (k < p.size() && p[k] >= '0' && p[k] <= '9') {
        // From 100000 on the count stops growing, so a long row of digits cannot overflow; the
        // caller asks only whether it is zero.
        n = n < 100000 ? n * 10 + (p[k] - '0') : n;
        digits = true;
        ++k;
    }
    if (k < p.size() && p[k] == ',') {
        ++k;
        while (k < p.size() && p[k] >= '0' && p[k] <= '9') {
            digits = true;
            ++k;
        }
    }
    // At least one digit on either side of the comma is needed: "{,3}" counts, with a least of 0,
    // while "{}" and "{,}" are plain text.
    if (!digits || k >= p.size() || p[k] != '}') return std::u32string::npos;
    *least = n;
    return k + 1;
}

// The index after an escape at k (a backslash) whose letter makes it something other than a
// character: a class, an anchor, a reference, a code.
size_t after_escape(const std::u32string& p, size_t k) {
    size_t at = k + 2;
    uint32_t letter = p[k + 1];
    auto braced = [&](uint32_t open, uint32_t close) {
        if (at < p.size() && p[at] == open) {
            size_t end = p.find(close, at);
            // Without its closing mark the escape takes the rest of the pattern, and the true
            // below still keeps the other forms from being tried.
            at = end == std::u32string::npos ? p.size() : end + 1;
            return true;
        }
        return false;
    };
    if (letter == 'p' || letter == 'P') {
        if (!braced('{', '}') && at < p.size()) ++at;
    } else if (letter == 'x') {
        if (!braced('{', '}'))
            for (int n = 0; n < 2 && at < p.size() && is_ascii_alnum(p[at]); ++n)
                ++at;
    } else if (letter == 'o' || letter == 'N') {
        braced('{', '}');
    } else if (letter == 'g' || letter == 'k') {
        // Takes one form, the first that fits: "\g{-1}", "\k<name>", "\k'name'", or a bare number
        // with an optional sign such as "\g-1".
        if (!braced('{', '}') && !braced('<', '>') && !braced('\'', '\'') && at < p.size() &&
            (p[at] == '-' || p[at] == '+' || (p[at] >= '0' && p[at] <= '9'))) {
            ++at;
            while (at < p.size() && p[at] >= '0' && p[at] <= '9')
                ++at;
        }
    } else if (letter == 'c') {
        if (at < p.size()) ++at;
    } else if (letter >= '0' && letter <= '9') {
        while (at < p.size() && p[at] >= '0' && p[at] <= '9')
            ++at;
    }
    return at;
}

} // namespace

// Gathers runs of plain characters outside groups and classes and returns the longest, the first
// among equals; empty means no text could be settled on. "colou?r" gives the runs "colo" and "r",
// so "colo".
std::u32string required_literal(const std::u32string& p) {
    // Options that change what the text after them means: extended syntax (spaces and
    // comments ignored), and \Q quoting.
    for (size_t k = 0; k + 1 < p.size(); ++k) {
        if (p[k] == '\\') {
            if (p[k + 1] == 'Q') return {};
            ++k;
        } else if (p[k] == '(' && (p[k + 1] == '?' || p[k + 1] == '*')) {
            // With x on, "(?x)a b" matches "ab", and a run "a b" would be wrong. A group name with
            // an x in it also ends here, at the cost of the literal alone.
            for (size_t j = k + 2; j < p.size() && p[j] != ')' && p[j] != ':'; ++j)
                if (p[j] == 'x') return {};
        }
    }
    std::u32string best, run;
    bool last_in_run = false; // the atom just read is run's last character
    auto end_run = [&] {
        if (run.size() > best.size()) best = run;
        run.clear();
        last_in_run = false;
    };
    size_t k = 0;
    while (k < p.size()) {
        uint32_t c = p[k];
        if (c == '\\') {
            if (k + 1 >= p.size()) return {};
            if (is_ascii_alnum(p[k + 1])) {
                // What the escape stands for is not worked out, even for a single character such
                // as \t; it just parts two runs.
                end_run();
                k = after_escape(p, k);
            } else {
                run.push_back(p[k + 1]);
                last_in_run = true;
                k += 2;
            }
        } else if (c == '(' || c == '[') {
            // What a group or class holds is not looked into. The run ends first, so a quantifier
            // after it takes no character from the run.
            end_run();
            k = c == '(' ? after_group(p, k) : after_class(p, k);
            if (k == std::u32string::npos) return {};
        } else if (c == '|' || c == ')') {
            // Either side of a top-level "|" may match, so no text is required. A ")" met here has
            // no opening, as after_group takes those that have.
            return {};
        } else if (c == '.' || c == '^' || c == '$') {
            end_run();
            ++k;
        } else if (c == '?' || c == '*') {
            // The character may be absent, so it leaves the run, and what follows starts a new
            // one: "ab*c" gives "a" and "c".
            if (last_in_run) run.pop_back();
            end_run();
            ++k;
        } else if (c == '+') {
            // The character stays, being there at least once, but its repeats may part it from
            // what follows: "ab+c" gives "ab" and "c".
            end_run();
            ++k;
        } else if (c == '{') {
            unsigned least = 0;
            size_t after = after_count(p, k, &least);
            if (after == std::u32string::npos) {
                run.push_back(c);
                last_in_run = true;
                ++k;
            } else {
                // A least count of zero works as "*", so "ab{0,2}" keeps "a"; a higher one works
                // as "+", so "ab{2}c" keeps "ab".
                if (least == 0 && last_in_run) run.pop_back();
                end_run();
                k = after;
            }
        } else {
            run.push_back(c);
            last_in_run = true;
            ++k;
        }
    }
    end_run();
    return best;
}

bool pattern_has_upper_case(const std::u32string& pattern, bool regex) {
    for (size_t k = 0; k < pattern.size(); ++k) {
        if (regex && pattern[k] == '\\' && k + 1 < pattern.size()) {
            if (is_ascii_alnum(pattern[k + 1])) {
                // The letters of an escape are not text, so "\W" or "\pL" does not make a smart
                // search case-sensitive. One less, because the loop adds it back.
                k = after_escape(pattern, k) - 1;
            } else {
                ++k;
                if (is_upper_letter(pattern[k])) return true;
            }
            continue;
        }
        if (is_upper_letter(pattern[k])) return true;
    }
    return false;
}

namespace {

std::string to_utf8(const std::u32string& text) {
    std::string out;
    for (uint32_t c : text) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | c >> 6));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | c >> 12));
            out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | c >> 18));
            out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// The CP866 bytes of text folded by fold; false when a character has no byte.
bool folded_cp866(const std::u32string& text, const unsigned char* fold, std::string* out) {
    out->clear();
    for (uint32_t c : text) {
        int b = cp866_byte(c);
        // out keeps the bytes folded so far; prepare_search marks such a text never and empties
        // such a key.
        if (b < 0) return false;
        out->push_back(static_cast<char>(fold[b]));
    }
    return true;
}

} // namespace

// On failure the codes compiled so far are released and out is left without patterns. On success
// they stay with out until release_search, which must come before out is prepared again, as the
// clear below releases nothing.
bool prepare_search(const std::vector<std::string>& patterns, const SearchOptions& options,
                    const RegexEngine* engine, Searcher* out, std::string* error) {
    out->options = options;
    out->patterns.clear();
    out->engine = engine;
    // Not case-blind: the expressions take case from their own compile option, so their subject
    // keeps it.
    out->subject_fold = fold_table(false, options.yo_is_ye);
    for (const std::string& typed : patterns) {
        std::u32string chars;
        if (!decode_utf8(typed, &chars)) {
            *error = "the pattern is not UTF-8: " + typed;
            release_search(out);
            return false;
        }
        if (chars.empty()) {
            *error = "an empty pattern matches every line; give some text";
            release_search(out);
            return false;
        }
        SearchPattern pattern{};
        pattern.regex = !options.fixed_strings && has_regex_syntax(chars);
        bool blind =
            options.case_mode == CASE_BLIND ||
            (options.case_mode == CASE_SMART && !pattern_has_upper_case(chars, pattern.regex));
        // Changed in the characters, not only by the tables, so that the compiled expression fits
        // a subject folded by subject_fold.
        if (options.yo_is_ye)
            for (char32_t& c : chars)
                c = c == 0x0451 ? U'\u0435' : c == 0x0401 ? U'\u0415' : c; // ё Ё as е Е
        if (!pattern.regex) {
            pattern.fold = fold_table(blind, options.yo_is_ye);
            pattern.never = !folded_cp866(chars, pattern.fold, &pattern.literal);
            pattern.key = pattern.literal;
            pattern.key_fold = pattern.fold;
        } else {
            if (!engine) {
                *error = "regular expressions are not built in (give -F for text): " + typed;
                release_search(out);
                return false;
            }
            pattern.code = engine->compile(to_utf8(chars), blind, options.whole_words, error);
            if (!pattern.code) {
                *error = "not a valid regular expression: " + typed + ": " + *error;
                release_search(out);
                return false;
            }
            // The literal is looked for case-blind, which holds whatever the expression's own
            // options say.
            pattern.key_fold = fold_table(true, options.yo_is_ye);
            if (!folded_cp866(required_literal(chars), pattern.key_fold, &pattern.key))
                pattern.key.clear();
        }
        out->patterns.push_back(pattern);
    }
    return true;
}

void release_search(Searcher* searcher) {
    // Text patterns have no code, so a null engine is not called through. Emptying the list keeps
    // a second call from releasing a code twice.
    for (SearchPattern& pattern : searcher->patterns)
        if (pattern.code) searcher->engine->release(pattern.code);
    searcher->patterns.clear();
}
