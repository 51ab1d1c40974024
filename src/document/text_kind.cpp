// The judgement of a file's first bytes: control bytes counted, and UTF-8 recognised.
#include "document/text_kind.h"

#include "document/document_file.h"

#include <string>

namespace {

bool is_control(unsigned char c) {
    return c < 0x20 && c != '\t' && c != '\n' && c != '\f' && c != '\r' && c != 0x1A;
}

// Whether the bytes are valid UTF-8 with a Cyrillic letter (U+0400 to U+04FF) in them. A
// sequence that the sample's end cuts off does not count against them. CP866 letters are
// 0x80 to 0xAF and 0xE0 to 0xEF, which never make valid UTF-8 for more than a letter or two.
bool utf8_with_cyrillic(const unsigned char* bytes, size_t size, bool cut_at_end) {
    bool cyrillic = false;
    for (size_t i = 0; i < size;) {
        unsigned char c = bytes[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t more = c >= 0xC2 && c <= 0xDF   ? 1
                      : c >= 0xE0 && c <= 0xEF ? 2
                      : c >= 0xF0 && c <= 0xF4 ? 3
                                               : 0;
        if (more == 0) return false;
        if (i + more >= size) return cut_at_end && cyrillic;
        for (size_t k = 1; k <= more; ++k)
            if ((bytes[i + k] & 0xC0) != 0x80) return false;
        // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
        unsigned char next = bytes[i + 1];
        if ((c == 0xE0 && next < 0xA0) || (c == 0xED && next > 0x9F) ||
            (c == 0xF0 && next < 0x90) || (c == 0xF4 && next > 0x8F))
            return false;
        if (c >= 0xD0 && c <= 0xD3) cyrillic = true; // U+0400 to U+04FF
        i += more + 1;
    }
    return cyrillic;
}

} // namespace

TextKind judge_text(const char* bytes, size_t size) {
    TextKind kind{0, false, false};
    if (size == 0) return kind;
    const unsigned char* at = reinterpret_cast<const unsigned char*>(bytes);
    size_t controls = 0;
    for (size_t i = 0; i < size; ++i)
        controls += is_control(at[i]);
    kind.control_percent = static_cast<int32_t>((controls * 200 / size + 1) / 2);
    kind.not_text = controls * 100 >= size * NOT_TEXT_PERCENT;
    kind.utf8_cyrillic = !kind.not_text && utf8_with_cyrillic(at, size, size >= TEXT_KIND_SAMPLE);
    return kind;
}

TextKind judge_file(const char* path) {
    std::string bytes(TEXT_KIND_SAMPLE, '\0');
    size_t got = 0;
    DocumentFile file{};
    if (open_document_file(&file, path)) {
        for (size_t n; got < bytes.size() &&
                       (n = read_document_file(&file, &bytes[got], bytes.size() - got)) != 0;)
            got += n;
        close_document_file(&file);
    }
    return judge_text(bytes.data(), got);
}
