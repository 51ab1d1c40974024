// The files of an archive: every *.psr and *.txt under its folder (any case of the name's end,
// as DOS wrote them), with their sizes and times, and the reading of one of them.
#pragma once

#include "search_command/index_record.h"

#include <string>
#include <vector>

struct ArchiveFile {
    std::string path; // relative to the archive's folder
    FileState state;
};

// Fills files with the archive's documents in the order of their paths. Symbolic links are
// not followed (a link to a folder above would walk for ever, and a linked file is indexed
// where it lives). A folder that cannot be read is named in errors, and the walk goes on.
void list_archive(const std::string& root, std::vector<ArchiveFile>* files,
                  std::vector<std::string>* errors);

// Reads the whole regular file at path into bytes, with its state when it was opened; false
// with error set when it cannot be read.
bool read_archive_file(const std::string& path, std::string* bytes, FileState* state,
                       std::string* error);
