// Temporary files and folders, whole files read and written, and the bytes and lines of
// documents, for tests.
#pragma once

#include "document/document_loader.h"
#include "document/line_list.h"

#include <cstddef>
#include <string>
#include <vector>

#ifndef _WIN32
// A fresh folder of its own for one test, removed with everything in it when it goes.
struct TempFolder {
    std::string path;
    TempFolder();
    ~TempFolder();
    std::string operator/(const std::string& name) const { return path + "/" + name; }
};
#endif

// Whether the file could be written whole.
bool write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);

// A fresh file in the test's temporary directory holding exactly these bytes.
std::string write_temp_file(const std::string& name, const std::string& bytes);
std::string temp_path(const std::string& name);
// The source tree, from PISAREL_SOURCE_DIR.
std::string source_path(const std::string& relative);

// The bytes of a literal, NULs included.
template <size_t N> std::string bytes(const char (&text)[N]) {
    return std::string(text, N - 1);
}

// The words of text, split at white space.
std::vector<std::string> words_of(const std::string& text);

// The texts of a document's lines, first to last.
using Lines = std::vector<std::string>;

// The texts of a list's lines, first to last.
Lines line_texts(const LineList& list);

// The lines a load of the file at path gives, the list freed again; checks on the way that the
// list counts the lines it holds and that freeing it gives back every storage block. With
// result, the load's result goes there.
Lines load_lines(const std::string& path, LoadResult* result = nullptr);

// Numbered lines ("line N of a document of several storage blocks", each ending CR LF) up to at
// least size bytes.
std::string numbered_text(size_t size);
