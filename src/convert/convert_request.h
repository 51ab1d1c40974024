// What one run of pisarel-convert is asked to do, as the command line gives it: the format,
// its options, the inputs and where their outputs go. The inputs and the batch are made from
// it.
#pragma once

#include "convert/convert_format.h"

#include <string>
#include <vector>

constexpr const char* PROGRAM = "pisarel-convert";
constexpr int EXIT_CONVERTED = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

struct ConvertRequest {
    const OutputFormat* format;
    ConvertOptions options;
    std::vector<std::string> inputs; // documents, or with recursive folders
    std::string output;              // -o as given: a file, a folder, "-" or ""
    std::string fonts_folder;        // "" for the built-in fonts
    std::string files_from;          // --files-from: a list of inputs, "-" for standard input
    std::string base;                // --base: outputs mirror the inputs' paths below it
    bool null_separated;             // -0: the list's names end with NUL, not a line end
    bool recursive;
    bool force;
    bool skip_existing; // an output already there counts as skipped
    bool quiet;         // errors only: no progress bar, no summary
    bool verbose;       // the workers and every output written
    int32_t processes;  // the files converted at the same time
};
