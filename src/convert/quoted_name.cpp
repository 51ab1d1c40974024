// The quoting of file names in messages.
#include "convert/quoted_name.h"

#include <cstdio>

namespace {

// The length of the UTF-8 sequence at name[i] that a terminal shows as text: a printable
// character, not a C0 or C1 control; 0 when the bytes there need an escape.
size_t printable_sequence(const std::string& name, size_t i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(name[k]); };
    unsigned char c = byte(i);
    if (c < 0x80) return c >= 0x20 && c != 0x7F ? 1 : 0;
    size_t length = c >= 0xC2 && c <= 0xDF   ? 2
                    : c >= 0xE0 && c <= 0xEF ? 3
                    : c >= 0xF0 && c <= 0xF4 ? 4
                                             : 0;
    if (!length || i + length > name.size()) return 0;
    for (size_t k = 1; k < length; ++k)
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
    // Overlong three- and four-byte forms, surrogates and code points past U+10FFFF.
    unsigned char second = byte(i + 1);
    if ((c == 0xE0 && second < 0xA0) || (c == 0xED && second >= 0xA0) ||
        (c == 0xF0 && second < 0x90) || (c == 0xF4 && second >= 0x90))
        return 0;
    // U+0080 to U+009F are the C1 controls, CSI among them.
    if (c == 0xC2 && second < 0xA0) return 0;
    return length;
}

bool plain(const std::string& name) {
    if (name.empty()) return false;
    for (size_t i = 0; i < name.size();) {
        char c = name[i];
        if (c == ' ' || c == '\'' || c == '"' || c == '\\') return false;
        size_t length = printable_sequence(name, i);
        if (!length) return false;
        i += length;
    }
    return true;
}

void append_escape(std::string& quoted, unsigned char c) {
    static const char letters[] = "abtnvfr";
    if (c >= '\a' && c <= '\r') {
        quoted += '\\';
        quoted += letters[c - '\a'];
        return;
    }
    char text[8];
    std::snprintf(text, sizeof text, "\\x%02x", c);
    quoted += text;
}

} // namespace

std::string quoted_name(const std::string& name) {
    if (plain(name)) return name;
    std::string quoted = "'";
    for (size_t i = 0; i < name.size();) {
        char c = name[i];
        if (c == '\'' || c == '\\') {
            quoted += '\\';
            quoted += c;
            ++i;
            continue;
        }
        size_t length = printable_sequence(name, i);
        if (length) {
            quoted.append(name, i, length);
            i += length;
            continue;
        }
        append_escape(quoted, static_cast<unsigned char>(c));
        ++i;
    }
    return quoted + "'";
}
