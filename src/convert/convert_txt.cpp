// txt: the document as UTF-8 text, its markup removed by the same walk the renderer draws by.
#include "convert/convert_format.h"

#include "render/cp866_unicode.h"
#include "render/line_markup.h"

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// A byte's UTF-8 form, padded to four bytes so that it is copied in one move.
struct Utf8Char {
    unsigned char bytes[4];
    uint32_t length;
};

struct Utf8Table {
    Utf8Char chars[256];
};

Utf8Table make_utf8_table() {
    Utf8Table table{};
    for (int b = 0; b < 256; ++b) {
        uint32_t c = CP866_UNICODE[b];
        Utf8Char& u = table.chars[b];
        if (c < 0x80) {
            u.bytes[0] = static_cast<unsigned char>(c);
            u.length = 1;
        } else if (c < 0x800) {
            u.bytes[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
            u.bytes[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
            u.length = 2;
        } else {
            u.bytes[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
            u.bytes[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
            u.bytes[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
            u.length = 3;
        }
    }
    return table;
}

const Utf8Table UTF8 = make_utf8_table();

constexpr size_t BUFFER_SIZE = size_t(1) << 20;

// The most a line of length bytes can take: a tab expanded is 8 bytes, every other byte at most
// 3, then the line end and the padding of the last character's move.
size_t line_room(size_t length) {
    return 8 * length + 2 + 4;
}

// The line's text at out; returns the end of what was written.
unsigned char* line_text(unsigned char* out, const unsigned char* bytes, size_t length,
                         bool expand_tabs) {
    LineWalk walk = start_line_walk(bytes, length);
    LineRun run;
    while (next_line_run(&walk, &run)) {
        if (!run.glyphs) {
            if (expand_tabs) {
                size_t spaces = static_cast<size_t>(run.end_column - run.column);
                std::memset(out, ' ', spaces);
                out += spaces;
            } else {
                *out++ = '\t';
            }
            continue;
        }
        for (size_t k = 0; k < run.count; ++k) {
            const Utf8Char& u = UTF8.chars[run.glyphs[k]];
            std::memcpy(out, u.bytes, 4);
            out += u.length;
        }
    }
    return out;
}

} // namespace

bool write_text(FILE* out, const LineList* document, bool crlf, bool expand_tabs) {
    std::vector<unsigned char> buffer(BUFFER_SIZE);
    unsigned char* start = buffer.data();
    unsigned char* at = start;
    for (const LineNode* node = document->head; node; node = node->next) {
        size_t length = std::strlen(node->text);
        if (static_cast<size_t>(start + buffer.size() - at) < line_room(length)) {
            size_t used = static_cast<size_t>(at - start);
            if (std::fwrite(start, 1, used, out) != used) return false;
            // Only a line far longer than any the loader makes needs more than the buffer.
            if (buffer.size() < line_room(length)) buffer.resize(line_room(length));
            start = buffer.data();
            at = start;
        }
        const unsigned char* text = reinterpret_cast<const unsigned char*>(node->text);
        at = line_text(at, text, length, expand_tabs);
        if (crlf) *at++ = '\r';
        *at++ = '\n';
    }
    size_t rest = static_cast<size_t>(at - start);
    return std::fwrite(start, 1, rest, out) == rest && std::fflush(out) == 0;
}

std::string convert_txt(const ConvertSource& source, const ConvertOptions& options,
                        OutputFiles* outputs) {
    std::string error;
    FILE* out = open_output(outputs, 0, &error);
    if (!out) return error;
    if (!write_text(out, source.document, options.crlf, options.expand_tabs))
        return std::strerror(errno ? errno : EIO);
    return "";
}
