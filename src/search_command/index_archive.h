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

// What a walk found.
struct ArchiveWalk {
    std::vector<ArchiveFile> files;  // in the order of their paths
    std::vector<std::string> errors; // "path: reason" for each folder or file it could not see
    std::vector<std::string> unseen; // those paths relative to the archive: what the index has
                                     // of them is kept as it is
};

// The archive's documents. Symbolic links are not followed (a link to a folder above would walk
// for ever, and a linked file is indexed where it lives). A folder that cannot be read is
// named, and the walk goes on.
ArchiveWalk walk_archive(const std::string& root);

// Whether path (relative to the archive) is one the walk did not see, or lies under one.
bool unseen_in_walk(const ArchiveWalk& walk, const std::string& path);

// Reads the whole regular file at path into bytes, with its state when it was opened; false
// with error set when it cannot be read.
bool read_archive_file(const std::string& path, std::string* bytes, FileState* state,
                       std::string* error);
