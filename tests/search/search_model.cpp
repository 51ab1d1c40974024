// The model of visible text and of a file's lines.
#include "search/search_model.h"

#include <iconv.h>

#include <stdexcept>

// Walks the bytes once, adding one entry to each of the three lists per visible character, then
// one closing entry for the line's end. So offsets and columns are always one longer than chars,
// and an empty line still gives 0 in both.
ModelText model_visible_text(const std::string& line) {
    ModelText text;
    int32_t column = 0;
    size_t i = 0;
    while (i < line.size()) {
        unsigned char b = static_cast<unsigned char>(line[i]);
        if (b == 0xFF) {
            if (i + 1 == line.size()) break; // an escape at the end is nothing
            // A doubled escape shows one 0xFF character; its offset is that of the first byte of
            // the pair.
            if (static_cast<unsigned char>(line[i + 1]) == 0xFF) {
                text.chars.push_back('\xFF');
                text.offsets.push_back(static_cast<uint32_t>(i));
                text.columns.push_back(column++);
            }
            i += 2; // any code, known or not, takes its byte and no cell
            continue;
        }
        text.chars.push_back(static_cast<char>(b));
        text.offsets.push_back(static_cast<uint32_t>(i));
        text.columns.push_back(column);
        // A tab moves on to the next multiple of 8, and by a full 8 when already on one: from
        // column 3 to 8, from 8 to 16.
        column = b == '\t' ? (column / 8 + 1) * 8 : column + 1;
        ++i;
    }
    text.offsets.push_back(static_cast<uint32_t>(line.size()));
    text.columns.push_back(column);
    return text;
}

std::vector<ModelLine> model_file_lines(const std::string& file, bool with_hidden) {
    std::string text = file.substr(0, file.find('\x1A'));
    std::vector<ModelLine> lines;
    int64_t number = 1;
    int32_t shown = 0;
    size_t start = 0;
    // Only text ended by a line feed makes a line; whatever follows the last feed never enters the
    // loop.
    for (size_t feed; (feed = text.find('\n', start)) != std::string::npos; start = feed + 1) {
        std::string line = text.substr(start, feed - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // fgets into 512 bytes: pieces of 511 until the one that holds the line feed.
        while (line.size() + 1 > 511)
            line.erase(0, 511);
        // Tested after the cut to the last piece, so a NUL in an erased piece does not drop the
        // line.
        bool dropped = line.find('\0') != std::string::npos;
        bool hidden = line.size() >= 2 && line[0] == '\xFF' && line[1] == '\xE8';
        // A hidden line carries the index the next shown line will have. Dropped and hidden lines
        // both still use up a number.
        if (!dropped && (!hidden || with_hidden)) lines.push_back({line, number, shown, hidden});
        if (!dropped && !hidden) ++shown;
        ++number;
    }
    return lines;
}

namespace {

std::string convert(const std::string& from_text, const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open");
    // Four bytes for each input byte is ample either way, since a CP866 character takes at most
    // three in UTF-8.
    std::string out(from_text.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(from_text.data());
    size_t in_left = from_text.size();
    char* o = &out[0];
    size_t out_left = out.size();
    size_t r = iconv(cd, &in, &in_left, &o, &out_left);
    iconv_close(cd);
    if (r == static_cast<size_t>(-1)) throw std::runtime_error("iconv: " + from_text);
    out.resize(out.size() - out_left);
    return out;
}

} // namespace

std::string cp866(const std::string& utf8_text) {
    return convert(utf8_text, "CP866", "UTF-8");
}

std::string utf8(const std::string& cp866_text) {
    return convert(cp866_text, "UTF-8", "CP866");
}
