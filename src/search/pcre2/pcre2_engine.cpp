// PCRE2's side of the regular expression seam.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "search/pcre2/pcre2_engine.h"

#include <pcre2.h>

namespace {

// What RegexCode stands for.
struct Compiled {
    pcre2_code* code;
    bool jit; // compiled to machine code, matched without the interpreter's checks
};

struct MatchData {
    pcre2_match_data* data = nullptr;
    ~MatchData() { pcre2_match_data_free(data); }
};

RegexCode* compile(const std::string& pattern, bool caseless, bool whole_words,
                   std::string* error) {
    // Lookarounds rather than \b: the match itself stays the pattern's, and a pattern that
    // starts or ends with a non-word character still needs no word character beside it.
    std::string wrapped = whole_words ? "(?<!\\w)(?:" + pattern + ")(?!\\w)" : pattern;
    uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_NO_UTF_CHECK | (caseless ? PCRE2_CASELESS : 0);
    int code_error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(wrapped.data()), wrapped.size(),
                                     options, &code_error, &offset, nullptr);
    if (!code) {
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(code_error, message, sizeof message);
        *error = reinterpret_cast<const char*>(message);
        return nullptr;
    }
    // Without a JIT (or memory for its code) the interpreter runs it.
    bool jit = pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) == 0;
    return reinterpret_cast<RegexCode*>(new Compiled{code, jit});
}

// The length of the UTF-8 character that starts with lead.
size_t utf8_length(unsigned char lead) {
    return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

void find_all(const RegexCode* regex, const char* subject, size_t length,
              std::vector<ByteRange>* out) {
    const Compiled* compiled = reinterpret_cast<const Compiled*>(regex);
    // Match data of each thread's own, made once.
    thread_local MatchData match;
    if (!match.data) match.data = pcre2_match_data_create(1, nullptr);
    PCRE2_SPTR text = reinterpret_cast<PCRE2_SPTR>(subject);
    size_t start = 0;
    while (start <= length) {
        int got = compiled->jit
                      ? pcre2_jit_match(compiled->code, text, length, start, 0, match.data, nullptr)
                      : pcre2_match(compiled->code, text, length, start, PCRE2_NO_UTF_CHECK,
                                    match.data, nullptr);
        if (got < 0) return;
        PCRE2_SIZE* at = pcre2_get_ovector_pointer(match.data);
        // \K in a lookbehind can set the start after the end.
        size_t begin = at[0] < at[1] ? at[0] : at[1];
        out->push_back(ByteRange{begin, at[1]});
        if (at[1] > start)
            start = at[1];
        else if (start < length)
            start += utf8_length(static_cast<unsigned char>(subject[start]));
        else
            return;
    }
}

void release(RegexCode* regex) {
    Compiled* compiled = reinterpret_cast<Compiled*>(regex);
    pcre2_code_free(compiled->code);
    delete compiled;
}

} // namespace

const RegexEngine PCRE2_ENGINE = {compile, find_all, release};
