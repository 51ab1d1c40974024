// The plain fgets loop's lines, modelled byte by byte.
#include "support/reading_model.h"

#include <cstring>

namespace {

// Text mode's bytes: CR LF as LF, the text ended at the first Ctrl+Z.
std::string text_mode(const std::string& bytes) {
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        char c = bytes[i];
        if (c == '\x1A') break;
        // Only a CR right before a line feed goes; a lone one stays, and CR CR LF keeps its first
        // CR.
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        text += c;
    }
    return text;
}

// The text's lines without their line feeds; the last, when the text does not end with one,
// is *unterminated.
std::vector<std::string> text_lines(const std::string& text, std::string* unterminated) {
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t lf; (lf = text.find('\n', from)) != std::string::npos; from = lf + 1)
        lines.push_back(text.substr(from, lf - from));
    *unterminated = text.substr(from);
    return lines;
}

bool hidden(const std::string& line) {
    return line.size() >= 2 && line[0] == '\xFF' && line[1] == '\xE8';
}

} // namespace

std::vector<std::string> fgets_chunks(const std::string& bytes) {
    std::string text = text_mode(bytes);
    std::vector<std::string> chunks;
    std::string chunk;
    for (char c : text) {
        chunk += c;
        // The line feed counts towards the limit: 510 bytes and a feed make one chunk, while 511
        // bytes fill a chunk without the feed, which then stands alone in the next and is kept as
        // an empty line.
        if (c == '\n' || chunk.size() == FGETS_CHUNK) {
            chunks.push_back(chunk);
            chunk.clear();
        }
    }
    return chunks;
}

std::vector<std::string> kept_lines(const std::vector<std::string>& chunks) {
    std::vector<std::string> lines;
    for (const std::string& c : chunks) {
        if (c.size() >= 2 && c[0] == '\xFF' && c[1] == '\xE8') continue;
        // strlen stops at the first NUL, so "a", NUL, "b", line feed measures 1, does not end in a
        // feed and is dropped.
        size_t n = std::strlen(c.c_str());
        if (n == 0 || c[n - 1] != '\n') continue;
        lines.push_back(c.substr(0, n - 1));
    }
    return lines;
}

std::vector<std::string> model_lines(const std::string& bytes) {
    return kept_lines(fgets_chunks(bytes));
}

// The hidden mark is looked for once, on the whole line, so a later piece that happens to begin
// with those bytes is kept. piece must be above zero, or the cutting loop would not advance.
std::vector<std::string> whole_model_lines(const std::string& bytes, size_t piece) {
    std::string last;
    std::vector<std::string> lines = text_lines(text_mode(bytes), &last);
    if (!last.empty()) lines.push_back(last);
    std::vector<std::string> kept;
    for (std::string line : lines) {
        if (hidden(line)) continue;
        for (char& c : line)
            if (c == '\0') c = ' ';
        size_t from = 0;
        // A line of exactly piece bytes stays whole: with piece 3, "abc" gives one line and
        // "abcdefg" gives abc, def and g.
        for (; line.size() - from > piece; from += piece)
            kept.push_back(line.substr(from, piece));
        kept.push_back(line.substr(from));
    }
    return kept;
}

ModelDropped model_dropped(const std::string& bytes) {
    std::string last;
    ModelDropped dropped{0, 0, 0};
    for (const std::string& line : text_lines(text_mode(bytes), &last)) {
        if (hidden(line)) continue;
        // Length is tested before NULs, so a long line that also holds a NUL counts once, as long.
        if (line.size() > FGETS_CHUNK - 1)
            ++dropped.long_lines;
        else if (line.find('\0') != std::string::npos)
            ++dropped.nul_lines;
    }
    // An empty rest means the text ended with a line feed or held nothing, so nothing was lost.
    if (!last.empty() && !hidden(last)) dropped.unterminated = 1;
    return dropped;
}
