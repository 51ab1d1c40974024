// Temporary files and folders, whole files, and the lines of documents, for tests.
#include "support/test_files.h"

#include "document/test_knobs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#ifndef _WIN32
TempFolder::TempFolder() {
    const char* base = std::getenv("TEST_TMPDIR");
    if (!base || !*base) base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/pisarel_convert_XXXXXX";
    // mkdtemp overwrites the six X's in place, so it needs a writable, NUL-terminated copy of the
    // pattern.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // On failure the path stays empty, which the destructor takes to mean there is nothing to
    // remove.
    path = mkdtemp(name.data()) ? name.data() : "";
}

TempFolder::~TempFolder() {
    // With an error code, remove_all reports a failed removal there instead of throwing a
    // filesystem error out of the destructor.
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
}
#endif

bool write_file(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary);
    file << bytes;
    // Closing flushes the buffered bytes, so a write that fails only at that point still turns the
    // result false.
    file.close();
    return bool(file);
}

// A file that cannot be opened gives an empty string, just as an empty file does, so callers
// cannot tell the two apart.
std::string read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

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
    write_file(path, bytes);
    return path;
}

std::string source_path(const std::string& relative) {
    const char* dir = std::getenv("PISAREL_SOURCE_DIR");
    return std::string(dir ? dir : ".") + "/" + relative;
}

std::vector<std::string> words_of(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

Lines line_texts(const LineList& list) {
    Lines texts;
    for (const LineNode* node = list.head; node; node = node->next)
        texts.push_back(node->text);
    return texts;
}

Lines load_lines(const std::string& path, LoadResult* result) {
    LineList list{nullptr};
    LoadResult loaded = load_document(&list, path.c_str());
    if (result) *result = loaded;
    // The texts are copied out before the list is freed, so the returned lines do not depend on
    // its storage.
    Lines lines = line_texts(list);
    EXPECT_EQ(count_lines(&list), static_cast<int32_t>(lines.size()));
    free_lines(&list);
    EXPECT_EQ(list.head, nullptr);
    // This count is not tied to one list: call this with no other document still loaded, or the
    // expectation fails.
    EXPECT_EQ(document_blocks_in_use(), 0);
    return lines;
}

std::string numbered_text(size_t size) {
    std::string text;
    for (int i = 0; text.size() < size; ++i)
        text += "line " + std::to_string(i) + " of a document of several storage blocks\r\n";
    return text;
}
