// The output forms. The line's text is its visible text in UTF-8, each character through the
// fonts' table; JSON's start and end count its characters (code points), which are the
// visible characters one for one.
#include "search_command/scan_output.h"

#include "search/cp866_letters.h"

#include <cstring>

namespace {

// Builds the scan's output by appending to a string the caller owns; nothing here writes to a
// stream. write_matched_line gives a line with its matches, as one coloured or plain text line or
// as one JSON object a match, and write_file_summary gives a path with or without its count. Match
// positions index the line's characters, one byte each, and stay so until append_utf8_chars turns
// a stretch of them into UTF-8.
const char* const PATH_COLOR = "\033[35m";
const char* const NUMBER_COLOR = "\033[32m";
const char* const MATCH_COLOR = "\033[1;31m";
const char* const NO_COLOR = "\033[0m";

void append_utf8_chars(const std::string& chars, size_t from, size_t to, std::string* out) {
    const Utf8Form* forms = cp866_utf8_forms();
    size_t at = out->size();
    // Makes room for the longest case, three bytes a character, and cuts the surplus off at the
    // end. Two characters with two-byte forms grow the string by 6, and it is then cut to 4.
    out->resize(at + (to - from) * 3);
    char* p = &(*out)[at];
    for (size_t k = from; k < to; ++k) {
        const Utf8Form& form = forms[static_cast<unsigned char>(chars[k])];
        // Three bytes are copied whatever the form's length. The next character overwrites the
        // extra ones or the last resize drops them, so a form must not be longer than three bytes.
        std::memcpy(p, form.bytes, 3);
        p += form.length;
    }
    out->resize(static_cast<size_t>(p - out->data()));
}

void append_path(const OutputStyle& style, const std::string& path, std::string* out) {
    if (style.color) out->append(PATH_COLOR);
    out->append(path);
    if (style.color) out->append(NO_COLOR);
}

void append_number(const OutputStyle& style, int64_t number, std::string* out) {
    if (style.color) out->append(NUMBER_COLOR);
    out->append(std::to_string(number));
    if (style.color) out->append(NO_COLOR);
}

std::string text_utf8(const std::string& chars) {
    std::string text;
    append_utf8_chars(chars, 0, chars.size(), &text);
    return text;
}

void write_json_matches(const std::string& path, const MatchedLine& line, std::string* out) {
    // The path, the line numbers and the text are the same for each match of the line, so they are
    // escaped once and appended again for each object.
    std::string head = "{\"path\":";
    append_json_string(path, &head);
    head += ",\"line\":" + std::to_string(line.line.number);
    head += ",\"view_line\":" + std::to_string(line.line.view_line);
    std::string text;
    append_json_string(text_utf8(line.text->chars), &text);
    for (const LineMatch& match : *line.matches) {
        out->append(head);
        // columns is indexed by character and counts from 0, while the printed column counts from
        // 1.
        out->append(",\"column\":" + std::to_string(line.text->columns[match.start] + 1));
        out->append(",\"text\":");
        out->append(text);
        // chars holds one byte a visible character, so the match's offsets are already character
        // counts and need no conversion.
        out->append(",\"start\":" + std::to_string(match.start));
        out->append(",\"end\":" + std::to_string(match.end));
        out->append("}\n");
    }
}

} // namespace

void write_matched_line(const OutputStyle& style, const std::string& path, const MatchedLine& line,
                        std::string* out) {
    if (style.json) {
        write_json_matches(path, line, out);
        return;
    }
    const VisibleText& text = *line.text;
    const std::vector<LineMatch>& matches = *line.matches;
    append_path(style, path, out);
    out->push_back(':');
    append_number(style, line.line.number, out);
    out->push_back(':');
    // The first match gives the line's column, so matches must not be empty here.
    append_number(style, text.columns[matches[0].start] + 1, out);
    out->append(": ");
    auto append_chars = [&](size_t from, size_t to) {
        append_utf8_chars(text.chars, from, to, out);
    };
    size_t at = 0;
    if (style.color) {
        for (const LineMatch& match : matches) {
            // A pattern such as x* can match nothing at a place; colour codes round an empty
            // stretch would show nothing.
            if (match.start == match.end) continue;
            append_chars(at, match.start);
            out->append(MATCH_COLOR);
            append_chars(match.start, match.end);
            out->append(NO_COLOR);
            at = match.end;
        }
    }
    // Without colour at is still 0, and this writes the whole line. With a match from 4 to 9 in
    // nine characters, the pieces are 0 to 4, 4 to 9 in colour, and an empty rest.
    append_chars(at, text.chars.size());
    out->push_back('\n');
}

void write_file_summary(const OutputStyle& style, const std::string& path, int64_t lines,
                        std::string* out) {
    if (style.json) {
        out->append("{\"path\":");
        append_json_string(path, out);
        if (style.output == OUTPUT_COUNT) out->append(",\"count\":" + std::to_string(lines));
        out->append("}\n");
        return;
    }
    append_path(style, path, out);
    if (style.output == OUTPUT_COUNT) {
        // With null_names the NUL replaces the colon after the path, and the count still ends with
        // a newline. Without a count the NUL stands in place of the newline.
        out->push_back(style.null_names ? '\0' : ':');
        append_number(style, lines, out);
        out->push_back('\n');
    } else {
        out->push_back(style.null_names ? '\0' : '\n');
    }
}

void append_json_string(const std::string& text, std::string* out) {
    static const char HEX[] = "0123456789abcdef";
    out->push_back('"');
    size_t k = 0;
    while (k < text.size()) {
        unsigned char b = static_cast<unsigned char>(text[k]);
        if (b >= 0x80) {
            // One whole UTF-8 character through, or U+FFFD for a byte that does not start one.
            size_t n = b >= 0xC2 && b < 0xE0   ? 2
                       : b >= 0xE0 && b < 0xF0 ? 3
                       : b >= 0xF0 && b < 0xF5 ? 4
                                               : 0;
            std::u32string one;
            // The lead byte gives just the expected length; decode_utf8 judges the bytes that
            // follow. The length is compared with the size first, so a character cut off at the
            // end is replaced too.
            if (n && k + n <= text.size() && decode_utf8(text.substr(k, n), &one)) {
                out->append(text, k, n);
                k += n;
            } else {
                out->append("\xEF\xBF\xBD");
                // Moves on by one byte, so a good character right after a bad byte is still kept.
                ++k;
            }
            continue;
        }
        if (b == '"' || b == '\\') {
            out->push_back('\\');
            out->push_back(static_cast<char>(b));
        } else if (b == '\t') {
            out->append("\\t");
        } else if (b == '\n') {
            out->append("\\n");
        } else if (b < 0x20 || b == 0x7F) {
            out->append("\\u00");
            out->push_back(HEX[b >> 4]);
            out->push_back(HEX[b & 15]);
        } else {
            out->push_back(static_cast<char>(b));
        }
        // Steps over a single ASCII byte; the branch for bytes from 0x80 up has moved k itself and
        // does not come here.
        ++k;
    }
    out->push_back('"');
}
