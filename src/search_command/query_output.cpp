// The printing of found files. The colours are ripgrep's: paths magenta, line numbers green,
// matches bold red.
#include "search_command/query_output.h"

namespace {

// Prints one found file to a stream, as text for a reader or as one JSON object on a line of its
// own. Both forms take the lines and byte ranges made by find_match_lines. The text form cuts each
// line at those ranges to put colour codes between the pieces; the JSON form turns them into
// character counts with characters_before and sends its path, problem and text through
// put_json_string.
const char* const PATH_COLOUR = "\033[35m";
const char* const NUMBER_COLOUR = "\033[32m";
const char* const MATCH_COLOUR = "\033[1;31m";
const char* const PLAIN = "\033[0m";

// The length of the well-formed UTF-8 character at text[at], or 0.
size_t utf8_length(const std::string& text, size_t at) {
    unsigned char lead = static_cast<unsigned char>(text[at]);
    // Bytes 0x80 to 0xC1 cannot start a well-formed character, and those from 0xF5 up would pass
    // U+10FFFF, so both give 0. "Ж" is D0 96: the lead gives 2, and 0x96 passes the continuation
    // test below.
    size_t length = lead < 0x80                   ? 1
                    : lead >= 0xC2 && lead < 0xE0 ? 2
                    : lead >= 0xE0 && lead < 0xF0 ? 3
                    : lead >= 0xF0 && lead < 0xF5 ? 4
                                                  : 0;
    // A character cut off by the end of the text counts as malformed; the test also keeps the loop
    // below within the string.
    if (length == 0 || at + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return 0;
    return length;
}

// A path need not be UTF-8: its bytes that are not become U+FFFD, so the line stays JSON.
void put_json_string(FILE* out, const std::string& text) {
    std::fputc('"', out);
    for (size_t at = 0; at < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[at]);
        size_t length = utf8_length(text, at);
        // One byte is replaced at a time and the next is judged afresh, so a stray D0 before "A"
        // becomes U+FFFD and the "A" is kept.
        if (length == 0) {
            std::fputs("\xEF\xBF\xBD", out);
            ++at;
            continue;
        }
        if (c == '"' || c == '\\')
            std::fprintf(out, "\\%c", c);
        else if (c == '\t')
            std::fputs("\\t", out);
        else if (c < 0x20 || c == 0x7F)
            std::fprintf(out, "\\u%04x", c);
        else
            std::fwrite(text.data() + at, 1, length, out);
        at += length;
    }
    std::fputc('"', out);
}

// The characters (code points) of the UTF-8 text before byte.
size_t characters_before(const std::string& text, size_t byte) {
    size_t count = 0;
    // Continuation bytes are left out of the count. For "Два слова" and the range 7 to 17 this
    // gives 4 and 9.
    for (size_t k = 0; k < byte && k < text.size(); ++k)
        if ((static_cast<unsigned char>(text[k]) & 0xC0) != 0x80) ++count;
    return count;
}

} // namespace

void print_found_file(FILE* out, const FoundFile& file, bool colour) {
    if (colour)
        std::fprintf(out, "%s%s%s\n", PATH_COLOUR, file.path.c_str(), PLAIN);
    else
        std::fprintf(out, "%s\n", file.path.c_str());
    for (const MatchLine& line : file.lines.lines) {
        if (colour)
            std::fprintf(out, "%s%lld%s:", NUMBER_COLOUR, static_cast<long long>(line.number),
                         PLAIN);
        else
            std::fprintf(out, "%lld:", static_cast<long long>(line.number));
        // The end of what has been written so far. The marks must ascend without overlapping,
        // because mark.first - at is unsigned and would wrap round.
        size_t at = 0;
        for (const auto& mark : line.marks) {
            std::fwrite(line.text.data() + at, 1, mark.first - at, out);
            if (colour) std::fputs(MATCH_COLOUR, out);
            std::fwrite(line.text.data() + mark.first, 1, mark.second - mark.first, out);
            if (colour) std::fputs(PLAIN, out);
            at = mark.second;
        }
        // The rest after the last mark, or the whole text when there are no marks.
        std::fwrite(line.text.data() + at, 1, line.text.size() - at, out);
        std::fputc('\n', out);
    }
    std::fputc('\n', out);
}

void print_found_file_json(FILE* out, const FoundFile& file) {
    std::fputs("{\"path\":", out);
    put_json_string(out, file.path);
    std::fprintf(out, ",\"rank\":%zu,\"percent\":%d", file.rank, file.percent);
    // A file with no lines to show has no text and no problem either, so it gets just an empty
    // "lines" array.
    if (!file.lines.have_text && !file.lines.problem.empty()) {
        std::fputs(",\"problem\":", out);
        put_json_string(out, file.lines.problem);
    }
    std::fputs(",\"lines\":[", out);
    for (size_t k = 0; k < file.lines.lines.size(); ++k) {
        const MatchLine& line = file.lines.lines[k];
        std::fprintf(out, "%s{\"line\":%lld,\"view_line\":%d,\"text\":", k ? "," : "",
                     static_cast<long long>(line.number), line.view_line);
        // null sets a text that could not be had apart from a line that is empty.
        if (file.lines.have_text)
            put_json_string(out, line.text);
        else
            std::fputs("null", out);
        std::fputs(",\"matches\":[", out);
        for (size_t m = 0; m < line.marks.size(); ++m)
            std::fprintf(out, "%s{\"start\":%zu,\"end\":%zu}", m ? "," : "",
                         characters_before(line.text, line.marks[m].first),
                         characters_before(line.text, line.marks[m].second));
        std::fputs("]}", out);
    }
    std::fputs("]}\n", out);
}
