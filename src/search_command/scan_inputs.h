// The files a scan reads: those named, those of the --files-from list, and the documents the
// walk of the folders finds.
#pragma once

#include "search_command/scan_request.h"

#include <string>
#include <vector>

// A file to scan, or a path that failed (a folder that could not be read, a name that is not
// there), reported in its turn.
struct ScanFile {
    std::string path;
    std::string error;
};

// Adds the names of the request's --files-from list to its paths; "" or the error.
std::string read_path_list(ScanRequest* request);

// The files in the order of the paths, each folder's documents (*.psr and *.txt in any letter
// case, below it at any depth; folders reached by symbolic links are not entered) sorted by
// name. A file named by itself is read whatever its name. No path is the working folder,
// whose files are named without "./".
std::vector<ScanFile> find_scan_files(const std::vector<std::string>& paths);
