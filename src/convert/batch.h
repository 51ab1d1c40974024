// The batch: every job of a run, converted in worker processes that report back to this one.
#pragma once

#include "convert/convert_run.h"
#include "convert/progress.h"

// Converts every job of the run, up to its request's processes at the same time, keeping
// progress.
void run_jobs(const ConvertRun& run, Progress& progress);
