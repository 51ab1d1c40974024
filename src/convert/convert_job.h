// One job of the run: one input converted to its output files.
#pragma once

#include "convert/inputs.h"

#include <string>
#include <vector>

struct ConvertRun;

// How a job ended: converted, skipped (its output was there and the run skips those), or
// failed with the reason, naming the path; and what is said about its file whatever its end,
// each a message naming the input.
struct JobResult {
    std::string error;
    bool skipped;
    std::vector<std::string> warnings;
    bool lines_not_shown = false; // the viewer's reading of the file left lines out
    bool not_text = false;        // the file does not look like a text document
};

// Converts one job.
JobResult convert_job(const ConvertRun& run, const ConvertJob& job);
