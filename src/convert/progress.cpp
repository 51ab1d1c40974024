// The progress bar on standard error, the reports printed in input order, and the summary.
#include "convert/progress.h"

#include "convert/convert_request.h"

#include <cmath>
#include <cstdio>

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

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
    while (progress.reported < progress.done.size() && progress.done[progress.reported]) {
        const std::string& error = progress.errors[progress.reported];
        if (!error.empty()) {
            clear_bar(progress);
            std::fprintf(stderr, "%s: %s\n", PROGRAM, error.c_str());
        }
        ++progress.reported;
    }
}

} // namespace

Progress start_progress(const std::vector<ConvertJob>& jobs, bool on_terminal) {
    Progress progress{};
    progress.errors.assign(jobs.size(), "");
    progress.done.assign(jobs.size(), false);
    for (const ConvertJob& job : jobs)
        progress.bytes_total += job.bytes;
    progress.on_terminal = on_terminal;
    progress.start = std::chrono::steady_clock::now();
    return progress;
}

void clear_bar(Progress& progress) {
    if (!progress.bar_shown) return;
    std::fputs("\r\033[K", stderr);
    progress.bar_shown = false;
}

void draw_bar(Progress& progress, size_t total_files) {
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
}

void job_done(Progress& progress, size_t index, uint64_t bytes, const std::string& error) {
    progress.errors[index] = error;
    progress.done[index] = true;
    ++progress.files_done;
    progress.bytes_done += bytes;
    if (!error.empty()) ++progress.failed;
    report_done(progress);
}

int report_batch(const Progress& progress, size_t total_files, const OutputFormat& format) {
    size_t converted = total_files - progress.failed;
    std::fprintf(stderr, "%s: %zu of %zu file%s converted to %s, %zu failed, %s in %.2f s\n",
                 PROGRAM, converted, total_files, total_files == 1 ? "" : "s", format.name,
                 progress.failed, megabytes(progress.bytes_total).c_str(),
                 seconds_since(progress.start));
    if (total_files == 0) {
        std::fprintf(stderr, "%s: nothing to convert: no %s files\n", PROGRAM,
                     document_patterns("or").c_str());
        return EXIT_FAILED;
    }
    return progress.failed ? EXIT_FAILED : EXIT_CONVERTED;
}
