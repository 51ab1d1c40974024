// A batch's progress: the bar shown on a terminal, each job's error printed in input order,
// and the summary at the end.
#pragma once

#include "convert/convert_format.h"
#include "convert/inputs.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

struct Progress {
    const std::vector<ConvertJob>* jobs;
    std::vector<std::string> errors; // per job, once it is done
    std::vector<bool> done;
    std::vector<bool> skipped;
    size_t reported; // the jobs before this one have had their errors printed
    size_t files_done;
    uint64_t bytes_done;
    uint64_t bytes_total;
    size_t failed;
    size_t skipped_count;
    bool on_terminal;
    bool quiet;   // no summary
    bool verbose; // every output written named as it is reported
    bool bar_shown;
    std::chrono::steady_clock::time_point start;
};

// How the progress is shown.
struct ProgressShown {
    bool on_terminal; // the bar is drawn
    bool quiet;
    bool verbose;
};

// The progress of jobs, none done, from now on.
Progress start_progress(const std::vector<ConvertJob>& jobs, ProgressShown shown);

void draw_bar(Progress& progress, size_t total_files);
void clear_bar(Progress& progress);

// Job index, of bytes, has ended: the errors of the jobs done so far are printed in input
// order.
void job_done(Progress& progress, size_t index, uint64_t bytes, const JobResult& result);

// Prints how the batch went; returns the program's exit status.
int report_batch(const Progress& progress, size_t total_files, const OutputFormat& format);
