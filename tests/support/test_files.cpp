// Temporary files, and the lines of documents, for tests.
#include "support/test_files.h"

#include <cstdio>
#include <cstdlib>

std::string temp_path(const std::string& name) {
    const char* dir = std::getenv("TEST_TMPDIR");
    if (!dir) dir = std::getenv("TMPDIR");
    if (!dir) dir = std::getenv("TEMP");
#if defined(_WIN32)
    std::string base = dir ? dir : ".";
    return base + "\\pisarel_" + name;
#else
    std::string base = dir ? dir : "/tmp";
    return base + "/pisarel_" + name;
#endif
}

std::string write_temp_file(const std::string& name, const std::string& bytes) {
    std::string path = temp_path(name);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    return path;
}

std::string source_path(const std::string& relative) {
    const char* dir = std::getenv("PISAREL_SOURCE_DIR");
    return std::string(dir ? dir : ".") + "/" + relative;
}

std::vector<std::string> line_texts(const LineList& list) {
    std::vector<std::string> texts;
    for (const LineNode* node = list.head; node; node = node->next)
        texts.push_back(node->text);
    return texts;
}
