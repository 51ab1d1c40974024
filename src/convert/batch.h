// The batch: every job of a run, converted in worker processes that report back to this one.
#pragma once

#include "convert/convert_format.h"
#include "convert/inputs.h"
#include "convert/progress.h"

#include <vector>

// What the jobs of a run share, and the jobs.
struct Batch {
    const OutputFormat* format;
    ConvertOptions options;
    FontSet fonts;
    bool force;
    bool skip_existing;
    std::vector<ConvertJob> jobs;
};

// Converts every job, up to processes at the same time, keeping progress.
void run_batch(const Batch& batch, int32_t processes, Progress& progress);
