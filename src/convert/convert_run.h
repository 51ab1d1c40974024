// One run of pisarel-convert: the request the command line made, and what planning made of it,
// the output plan, the fonts and the jobs. The program parses the request, plans the run, runs
// its jobs (convert/batch.h) and reports how they went (convert/progress.h).
#pragma once

#include "convert/convert_request.h"
#include "convert/inputs.h"
#include "convert/output_plan.h"
#include "render/font_set.h"

#include <string>
#include <vector>

struct ConvertRun {
    ConvertRequest request;
    OutputPlan outputs;
    FontSet fonts;
    std::vector<ConvertJob> jobs;
};

// Plans the run of run->request: its --files-from list read, its outputs planned, its fonts
// loaded and its jobs found. "" or the usage error that stops the run.
std::string plan_run(ConvertRun* run);

// Whether the run writes its one output to standard output.
bool writes_standard_output(const ConvertRun& run);

// Frees what planning took.
void end_run(ConvertRun* run);
