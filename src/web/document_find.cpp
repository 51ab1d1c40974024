// The browser's find over the document's lines: each line's visible text, compared through a
// fold table made from the fonts' one byte-to-Unicode table.
#include "web/document_find.h"

#include "render/cp866_unicode.h"

#include <cstring>

namespace {

// The lower-case letter of an upper-case Latin or Cyrillic one (Ё, Є, Ї, Ў and the rest of
// U+0400 ... U+040F included), else the character itself.
uint32_t lower_case(uint32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    return c;
}

// Bytes that compare alike map to one byte: case_blind folds each upper-case letter to its
// lower-case one where the table has both.
const unsigned char* fold_of(bool case_blind) {
    static unsigned char same[256], blind[256];
    static bool made = false;
    if (!made) {
        for (int b = 0; b < 256; ++b) {
            same[b] = blind[b] = static_cast<unsigned char>(b);
            const uint32_t lower = lower_case(CP866_UNICODE[b]);
            if (lower == CP866_UNICODE[b]) continue;
            for (int other = 0; other < 256; ++other)
                if (CP866_UNICODE[other] == lower) blind[b] = static_cast<unsigned char>(other);
        }
        made = true;
    }
    return case_blind ? blind : same;
}

// The next character of UTF-8 text, or -1 when the bytes are not UTF-8.
int64_t next_utf8(const unsigned char*& at, const unsigned char* end) {
    const unsigned char lead = *at++;
    if (lead < 0x80) return lead;
    int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (more < 0 || end - at < more) return -1;
    uint32_t c = lead & (0x3F >> more);
    for (int k = 0; k < more; ++k) {
        if ((at[k] & 0xC0) != 0x80) return -1;
        c = (c << 6) | (at[k] & 0x3F);
    }
    at += more;
    return c;
}

} // namespace

void set_document_find(DocumentFind* find, const char* utf8, size_t length, bool match_case) {
    find->fold = fold_of(!match_case);
    find->needle.clear();
    const unsigned char* at = reinterpret_cast<const unsigned char*>(utf8);
    const unsigned char* end = at + length;
    while (at < end) {
        const int64_t c = next_utf8(at, end);
        int byte = -1;
        for (int b = 1; b < 256 && byte < 0 && c > 0; ++b)
            if (CP866_UNICODE[b] == static_cast<uint32_t>(c)) byte = b;
        if (byte < 0) { // no document holds it
            find->needle.clear();
            return;
        }
        find->needle += static_cast<char>(find->fold[byte]);
    }
}

void line_matches(DocumentFind* find, const LineNode* node, int32_t line, bool with_cells,
                  std::vector<DocumentMatch>* out) {
    const size_t n = find->needle.size();
    if (n == 0) return;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(node->text);
    const size_t length = std::strlen(node->text);
    const char* chars = node->text;
    size_t count = length;
    if (with_cells) {
        visible_text(bytes, length, &find->text);
        chars = find->text.chars.data();
        count = find->text.chars.size();
    } else if (has_markup(bytes, length)) {
        find->chars.clear();
        append_visible_chars(bytes, length, &find->chars);
        chars = find->chars.data();
        count = find->chars.size();
    }
    const unsigned char* f = find->fold;
    const unsigned char* text = reinterpret_cast<const unsigned char*>(chars);
    const unsigned char* needle = reinterpret_cast<const unsigned char*>(find->needle.data());
    for (size_t i = 0; i + n <= count;) {
        size_t k = 0;
        while (k < n && f[text[i + k]] == needle[k])
            ++k;
        if (k < n) {
            ++i;
            continue;
        }
        DocumentMatch match{line, static_cast<uint32_t>(i), static_cast<uint32_t>(i + n), 0, 0};
        if (with_cells) {
            match.column = find->text.columns[i];
            match.end_column = find->text.columns[i + n];
        }
        out->push_back(match);
        i += n;
    }
}
