// load_document on arbitrary file contents, against a byte-by-byte model of the C runtime's
// text mode and its fgets loop, with the list's walk, count, indexing and search cross-checked.
//
// Input: a mode byte, two parameter bytes, then the file's bytes. With the mode's low three bits
// 001, the file begins with filler that ends a parameter-chosen distance short of the loader's
// first read, so the fuzzed bytes straddle a read boundary (a CR LF or a chunk cut in two).
#include "document/line_list.h"
#include "fuzz_support.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t LOADER_READ_SIZE = size_t(1) << 18; // what the loader reads at a time
constexpr size_t CHUNK_LIMIT = 511;

std::vector<std::string> model_lines(const std::string& bytes) {
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        char c = bytes[i];
        if (c == '\x1A') break;
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        text += c;
    }
    std::vector<std::string> lines;
    std::string chunk;
    for (char c : text) {
        chunk += c;
        if (c != '\n' && chunk.size() < CHUNK_LIMIT) continue;
        bool hidden = chunk.size() >= 2 && chunk[0] == '\xFF' && chunk[1] == '\xE8';
        size_t n = std::strlen(chunk.c_str());
        if (!hidden && n > 0 && chunk[n - 1] == '\n') lines.push_back(chunk.substr(0, n - 1));
        chunk.clear();
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const uint8_t mode = data[0], p1 = data[1], p2 = data[2];
    std::string content(reinterpret_cast<const char*>(data + 3), size - 3);

    std::string file;
    if ((mode & 7) == 1) { // one input in eight: the filler makes a run 20 times slower
        size_t pad = LOADER_READ_SIZE - (p1 | (p2 & 1) << 8);
        file.assign(pad, 'p');
        for (size_t i = 63; i < pad; i += 64)
            file[i] = '\n';
    }
    file += content;
    std::string path =
        write_fuzz_file("document", reinterpret_cast<const uint8_t*>(file.data()), file.size());

    LineList list{nullptr};
    load_document(&list, path.c_str());

    std::vector<LineNode*> nodes;
    for (LineNode* node = list.head; node; node = node->next)
        nodes.push_back(node);
    const int32_t n = static_cast<int32_t>(nodes.size());
    std::vector<std::string> expected = model_lines(file);
    fuzz_check(nodes.size() == expected.size(), "line count differs from the model");
    for (size_t k = 0; k < nodes.size(); ++k) {
        const char* text = nodes[k]->text;
        size_t length = std::strlen(text);
        fuzz_check(length <= CHUNK_LIMIT - 1, "line longer than 510 bytes");
        fuzz_check(!(length >= 2 && text[0] == '\xFF' && text[1] == '\xE8'), "hidden line shown");
        fuzz_check(expected[k] == text, "line differs from the model");
        fuzz_check(line_at(&list, static_cast<int32_t>(k)) == nodes[k], "line_at differs");
    }
    fuzz_check(count_lines(&list) == n, "count_lines differs from the walk");
    fuzz_check(line_at(&list, n) == nullptr && line_at(&list, -1) == nullptr,
               "line_at out of range");

    // A needle out of the file's own bytes, searched from a line around the list's range.
    if (!content.empty()) {
        size_t at = p1 % content.size();
        std::string needle = content.substr(at, 1 + (mode >> 3) % 8);
        if (needle.find('\0') == std::string::npos) {
            int32_t first = static_cast<int32_t>(p2 * (int64_t(n) + 2) / 256) - 1;
            int32_t want = -1;
            for (int32_t k = first < 0 ? 0 : first; k < n && want < 0; ++k)
                if (std::strstr(nodes[k]->text, needle.c_str())) want = k;
            fuzz_check(find_line(&list, first, needle.data(), needle.size()) == want,
                       "find_line differs from a plain scan");
        }
    }

    free_lines(&list);
    fuzz_check(list.head == nullptr, "head not null after free_lines");
    fuzz_check(document_blocks_in_use() == 0, "storage blocks left after free_lines");
    return 0;
}
