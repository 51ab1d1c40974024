// The index's record of a file, as bytes: unsigned numbers in base-128 varints, lines as the
// differences from the line before, so that a file's thousand lines take about 3 KB.
#include "search_command/index_record.h"

#include <algorithm>

namespace {

constexpr size_t MOST_TERM_PATH = 200;

// Seven bits a byte, lowest first, the high bit meaning that more follow: 300 becomes 0xAC 0x02,
// and 0 is a single zero byte.
void put_number(std::string& out, uint64_t n) {
    while (n >= 0x80) {
        out += static_cast<char>(0x80 | (n & 0x7F));
        n >>= 7;
    }
    out += static_cast<char>(n);
}

// Moves at past the number. False when the bytes end inside it, or when a tenth byte still says
// that more follow.
bool get_number(const std::string& in, size_t* at, uint64_t* n) {
    *n = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (*at >= in.size()) return false;
        unsigned char b = static_cast<unsigned char>(in[(*at)++]);
        *n |= static_cast<uint64_t>(b & 0x7F) << shift;
        if (!(b & 0x80)) return true;
    }
    return false;
}

// The hash becomes part of stored terms, so it must give the same result in every run and build;
// changing it would lose the entries of long paths.
uint64_t fnv1a(const std::string& text) {
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

} // namespace

std::string file_term(const std::string& path) {
    // A cut path's term takes 1 + 200 + 1 + 16 = 218 bytes, within Xapian's limit.
    if (path.size() <= MOST_TERM_PATH) return FILE_TERM_PREFIX + path;
    static const char HEX[] = "0123456789abcdef";
    std::string term = FILE_TERM_PREFIX + path.substr(0, MOST_TERM_PATH) + "#";
    uint64_t hash = fnv1a(path);
    for (int k = 60; k >= 0; k -= 4)
        term += HEX[(hash >> k) & 0xF];
    return term;
}

// A time before 1970 is negative and becomes a large unsigned number of ten bytes; the cast back
// in decode_file_state restores it.
std::string encode_file_state(FileState state) {
    std::string out;
    put_number(out, state.size);
    put_number(out, static_cast<uint64_t>(state.mtime_ns));
    return out;
}

bool decode_file_state(const std::string& value, FileState* state) {
    size_t at = 0;
    uint64_t mtime = 0;
    if (!get_number(value, &at, &state->size) || !get_number(value, &at, &mtime)) return false;
    state->mtime_ns = static_cast<int64_t>(mtime);
    return at == value.size();
}

std::string encode_file_record(const FileRecord& record) {
    std::string out;
    put_number(out, record.path.size());
    out += record.path;
    out += encode_file_state(record.state);
    put_number(out, record.lines.size());
    // The first line is stored as its difference from zero: line numbers 5 and 7 are written as 5
    // and 2. Lines must be in ascending order, or a difference wraps to a large number and the
    // record grows.
    LineStart before{0, 0, 0};
    for (const LineStart& line : record.lines) {
        put_number(out, static_cast<uint64_t>(line.number - before.number));
        put_number(out, static_cast<uint64_t>(line.view_line - before.view_line));
        put_number(out, line.first_position - before.first_position);
        before = line;
    }
    return out;
}

bool decode_file_record(const std::string& data, FileRecord* record) {
    size_t at = 0;
    uint64_t length = 0, size = 0, mtime = 0, count = 0;
    // Compared with the bytes left rather than added to at, since a damaged length could overflow
    // the sum.
    if (!get_number(data, &at, &length) || length > data.size() - at) return false;
    record->path = data.substr(at, length);
    at += length;
    // Each line takes at least three bytes, so a count above the data's size cannot be true;
    // refusing it here also bounds the reserve below.
    if (!get_number(data, &at, &size) || !get_number(data, &at, &mtime) ||
        !get_number(data, &at, &count) || count > data.size())
        return false;
    record->state = FileState{size, static_cast<int64_t>(mtime)};
    record->lines.clear();
    record->lines.reserve(count);
    LineStart line{0, 0, 0};
    for (uint64_t k = 0; k < count; ++k) {
        uint64_t number = 0, view = 0, position = 0;
        if (!get_number(data, &at, &number) || !get_number(data, &at, &view) ||
            !get_number(data, &at, &position))
            return false;
        line.number += static_cast<int64_t>(number);
        line.view_line += static_cast<int32_t>(view);
        line.first_position += static_cast<uint32_t>(position);
        record->lines.push_back(line);
    }
    // Bytes left over mean that the data is not a record of this layout.
    return at == data.size();
}

// Finds the first line that starts after position and steps back one. With starts 3, 10 and 25,
// position 12 gives the line at 10, and position 2 gives null. The lines must be sorted by
// first_position.
const LineStart* line_of_position(const std::vector<LineStart>& lines, uint32_t position) {
    auto after =
        std::upper_bound(lines.begin(), lines.end(), position,
                         [](uint32_t p, const LineStart& line) { return p < line.first_position; });
    return after == lines.begin() ? nullptr : &*(after - 1);
}
