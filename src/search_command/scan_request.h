// What a scan is asked to do, from its command line.
#pragma once

#include "search/search_pattern.h"

#include <string>
#include <vector>

enum ScanOutput {
    OUTPUT_LINES, // path:line:column: text
    OUTPUT_JSON,  // an object a match
    OUTPUT_COUNT, // path:count of lines with a match
    OUTPUT_FILES, // the paths of files with a match
};

struct ScanRequest {
    std::vector<std::string> patterns;
    std::vector<std::string> paths; // files and folders; none: the working folder
    std::string files_from;         // a list of more paths; "-" is standard input
    bool null_names = false;        // names end with NUL: the list's and those -l prints
    SearchOptions options;
    ScanOutput output = OUTPUT_LINES;
    bool json = false;
    bool color = false;
    int threads = 1;
};

// The exit statuses, as grep's.
constexpr int EXIT_FOUND = 0;
constexpr int EXIT_NONE = 1;
constexpr int EXIT_TROUBLE = 2;
