// pisarel-convert's inputs: the document types it takes, the walk of the folders it is given,
// each input's output name, and the rules that keep existing files safe.
#pragma once

#include "convert/convert_request.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct ConvertJob {
    std::string input;  // as given or as the walk found it
    std::string output; // the output file; for png the name the page numbers go into
    std::string error;  // set when the job cannot run at all
    uint64_t bytes;
};

// How a job ended: converted, skipped (its output was there and the batch skips those), or
// failed with the reason, naming the path.
struct JobResult {
    std::string error;
    bool skipped;
};

// Where the outputs go: into a folder (the working folder when -o is not given), or one file.
struct OutputPlan {
    std::filesystem::path root;
    std::string file; // "" unless -o names the one output file (or "-")
};

// Adds the names of the request's --files-from list to its inputs; "" or the usage error.
std::string read_input_list(ConvertRequest* request);

// The plan of the request's -o; "" or the usage error that forbids it.
std::string plan_outputs(const ConvertRequest& request, OutputPlan* plan);

// The jobs of the request's inputs in their order (a folder's files sorted by name), each
// one that breaks a rule with the error that stops it.
std::vector<ConvertJob> find_jobs(const ConvertRequest& request, const OutputPlan& plan);

// The first file a job writes: for a file per page, the first page's.
std::string first_output_path(const ConvertJob& job, const OutputFormat& format);
