// The progress bar on standard error, the reports printed in input order, and the summary.
#include "convert/progress.h"

#include "convert/convert_request.h"
#include "convert/interrupt.h"
#include "convert/quoted_name.h"

#include <cmath>
#include <cstdio>

namespace {

// Keeps the running state of a batch in one Progress and prints it to standard error.
// start_progress sizes the per-job vectors, job_done files each result under its job's index and
// report_done then prints whatever has become printable. The bar shares the terminal line with
// those messages, so it is erased before one is printed. report_batch reads the final counters, so
// it belongs after the last job_done.
double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Units are decimal: 1,500 bytes give "1.5 kB" and 2,500,000 give "2.5 MB".
std::string megabytes(uint64_t bytes) {
    char text[32];
    if (bytes < 1000000)
        std::snprintf(text, sizeof text, "%.1f kB", static_cast<double>(bytes) / 1e3);
    else
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    return text;
}

// Prints the errors of the jobs that are done, in input order.
void report_done(Progress& progress) {
    // Stops at the first unfinished job, which holds back later ones. If job 2 ends first nothing
    // is printed; job 0 then prints itself, and job 1 releases both 1 and 2.
    while (progress.reported < progress.done.size() && progress.done[progress.reported]) {
        const std::string& error = progress.errors[progress.reported];
        if (!error.empty()) {
            clear_bar(progress);
            std::fprintf(stderr, "%s: %s\n", PROGRAM, error.c_str());
        } else if (progress.verbose) {
            clear_bar(progress);
            const ConvertJob& job = (*progress.jobs)[progress.reported];
            std::fprintf(stderr, "%s: %s: %s %s\n", PROGRAM, quoted_name(job.input).c_str(),
                         progress.skipped[progress.reported] ? "skipped, its output exists:"
                                                             : "written to",
                         quoted_name(job.output).c_str());
        }
        ++progress.reported;
    }
}

} // namespace

Progress start_progress(const std::vector<ConvertJob>& jobs, ProgressShown shown) {
    Progress progress{};
    // Only the address is kept, so the caller's vector must outlive the Progress.
    progress.jobs = &jobs;
    progress.errors.assign(jobs.size(), "");
    progress.done.assign(jobs.size(), false);
    progress.skipped.assign(jobs.size(), false);
    for (const ConvertJob& job : jobs)
        progress.bytes_total += job.bytes;
    progress.on_terminal = shown.on_terminal && !shown.quiet;
    progress.quiet = shown.quiet;
    progress.verbose = shown.verbose;
    progress.start = std::chrono::steady_clock::now();
    return progress;
}

void clear_bar(Progress& progress) {
    // With no bar on the line, no escape sequence reaches standard error.
    if (!progress.bar_shown) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    progress.bar_shown = false;
    set_progress_line_open(false);
}

void draw_bar(Progress& progress, size_t total_files) {
    // Measured in bytes, so a large file counts for more than a small one; files are counted only
    // when the total is zero bytes.
    double fraction = progress.bytes_total ? static_cast<double>(progress.bytes_done) /
                                                 static_cast<double>(progress.bytes_total)
                                           : static_cast<double>(progress.files_done) /
                                                 static_cast<double>(total_files ? total_files : 1);
    constexpr int WIDTH = 30;
    int filled = static_cast<int>(fraction * WIDTH);
    std::string bar(static_cast<size_t>(filled), '#');
    bar.resize(WIDTH, '.');
    double elapsed = seconds_since(progress.start);
    std::string left = "";
    if (fraction > 0.0) {
        // Assumes the rest runs at the average speed so far: 30 s for a quarter gives 30 * 0.75 /
        // 0.25 = 90, shown as "1:30 left". At fraction 0 this would divide by zero, hence the test
        // above.
        int seconds = static_cast<int>(std::lround(elapsed * (1.0 - fraction) / fraction));
        char text[32];
        std::snprintf(text, sizeof text, ", %d:%02d left", seconds / 60, seconds % 60);
        left = text;
    }
    std::fprintf(stderr, "\r\033[K[%s] %zu/%zu files, %s/%s%s", bar.c_str(), progress.files_done,
                 total_files, megabytes(progress.bytes_done).c_str(),
                 megabytes(progress.bytes_total).c_str(), left.c_str());
    std::fflush(stderr);
    progress.bar_shown = true;
    set_progress_line_open(true);
}

// Takes no lock, and the counters and packed bool vectors are shared, so calls must not overlap
// even for different indexes. Each index may come once, or it is counted twice.
void job_done(Progress& progress, size_t index, uint64_t bytes, const JobResult& result) {
    progress.errors[index] = result.error;
    progress.done[index] = true;
    progress.skipped[index] = result.skipped;
    ++progress.files_done;
    progress.bytes_done += bytes;
    if (!result.error.empty()) ++progress.failed;
    if (result.skipped) ++progress.skipped_count;
    // Comes last because it reads the entries stored above.
    report_done(progress);
}

int report_batch(const Progress& progress, size_t total_files, const OutputFormat& format) {
    // Of 10 files with 2 failed and 3 skipped, 5 were converted. Skips alone leave the exit status
    // at EXIT_CONVERTED.
    size_t converted = total_files - progress.failed - progress.skipped_count;
    std::string skipped;
    if (progress.skipped_count)
        skipped = ", " + std::to_string(progress.skipped_count) + " skipped";
    if (!progress.quiet)
        std::fprintf(stderr, "%s: %zu of %zu file%s converted to %s%s, %zu failed, %s in %.2f s\n",
                     PROGRAM, converted, total_files, total_files == 1 ? "" : "s", format.name,
                     skipped.c_str(), progress.failed, megabytes(progress.bytes_total).c_str(),
                     seconds_since(progress.start));
    // Printed even when quiet, and an empty batch counts as a failure.
    if (total_files == 0) {
        std::fprintf(stderr, "%s: nothing to convert: no %s files\n", PROGRAM,
                     document_patterns("or").c_str());
        return EXIT_FAILED;
    }
    return progress.failed ? EXIT_FAILED : EXIT_CONVERTED;
}
