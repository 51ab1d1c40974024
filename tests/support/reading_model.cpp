// The plain fgets loop's lines, modelled byte by byte.
#include "support/reading_model.h"

#include <cstring>

std::vector<std::string> fgets_chunks(const std::string& bytes) {
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        char c = bytes[i];
        if (c == '\x1A') break;
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        text += c;
    }
    std::vector<std::string> chunks;
    std::string chunk;
    for (char c : text) {
        chunk += c;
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
        size_t n = std::strlen(c.c_str());
        if (n == 0 || c[n - 1] != '\n') continue;
        lines.push_back(c.substr(0, n - 1));
    }
    return lines;
}

std::vector<std::string> model_lines(const std::string& bytes) {
    return kept_lines(fgets_chunks(bytes));
}
