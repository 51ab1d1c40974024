// The progress bar on standard error, the reports printed in input order, the summary, and
// the messages' texts.
#include "convert/progress.h"

#include "convert/convert_run.h"
#include "convert/interrupt.h"
#include "convert/quoted_name.h"

#include <cmath>
#include <cstdio>

// Keeps the tally of a run and words what standard error shows of it. start_progress makes room
// for one result and one done flag per job; job_done stores a result under its job's index,
// updates the counts and has report_done print what is now due, so jobs may finish in any order.
// The bar and the messages share one terminal line, so report_done erases a shown bar before it
// prints, and bar_shown remembers whether there is one. The message builders at the end touch no
// Progress and only return or fill in text.
const char* const OUT_OF_MEMORY = "out of memory";

namespace {

// The steady clock never steps back, so setting the system time during a run cannot upset the
// estimate or the summary.
double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Units are decimal: 17,400 bytes give "17.4 kB" and 1,000,000 give "1.0 MB".
std::string megabytes(uint64_t bytes) {
    char text[32];
    if (bytes < 1000000)
        std::snprintf(text, sizeof text, "%.1f kB", static_cast<double>(bytes) / 1e3);
    else
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    return text;
}

// Prints the messages of the jobs that are done, in input order: each one's error, or its
// warnings (unless the run is quiet: they speak of an output that was written) and in a verbose
// run the output written.
void report_done(Progress& progress) {
    const ConvertRequest& request = progress.run->request;
    // reported is the first job not yet printed, so the loop stops at the first gap: with jobs 0
    // and 2 done it prints 0 and waits, and once 1 is done it prints 1 and 2.
    while (progress.reported < progress.done.size() && progress.done[progress.reported]) {
        const JobResult& result = progress.results[progress.reported];
        if (!request.quiet && result.error.empty())
            for (const std::string& warning : result.warnings) {
                clear_bar(progress);
                std::fprintf(stderr, "%s: %s\n", PROGRAM, warning.c_str());
            }
        // Errors are printed in a quiet run too; quiet holds back only the warnings above.
        if (!result.error.empty()) {
            clear_bar(progress);
            std::fprintf(stderr, "%s: %s\n", PROGRAM, result.error.c_str());
        } else if (request.verbose) {
            clear_bar(progress);
            const ConvertJob& job = progress.run->jobs[progress.reported];
            std::fprintf(stderr, "%s: %s: %s %s\n", PROGRAM, quoted_name(job.input).c_str(),
                         result.skipped ? "skipped, its output exists:" : "written to",
                         quoted_name(job.output).c_str());
        }
        ++progress.reported;
    }
}

} // namespace

Progress start_progress(const ConvertRun& run, bool on_terminal) {
    Progress progress{};
    // Only the pointer is kept, so the run must outlive the Progress, and its jobs must keep their
    // number and order, as results and done are indexed like them.
    progress.run = &run;
    progress.results.assign(run.jobs.size(), JobResult{});
    progress.done.assign(run.jobs.size(), false);
    for (const ConvertJob& job : run.jobs)
        progress.bytes_total += job.bytes;
    progress.on_terminal = on_terminal && !run.request.quiet;
    progress.start = std::chrono::steady_clock::now();
    report_stop(run.jobs.size(), !run.request.quiet);
    return progress;
}

// Does nothing when no bar is up, so it can be called before every message.
void clear_bar(Progress& progress) {
    if (!progress.bar_shown) return;
    std::fputs(CLEAR_LINE, stderr);
    std::fflush(stderr);
    progress.bar_shown = false;
    set_progress_line_open(false);
}

// Draws without looking at on_terminal, so that test is the caller's. With 25 of 100 bytes done
// after 10 s, the fraction 0.25 fills 7 of the 30 cells (7.5 cut down), and the time left is 10 *
// 0.75 / 0.25 = 30 s, shown as "0:30 left".
void draw_bar(Progress& progress) {
    size_t total_files = progress.run->jobs.size();
    // Bytes measure the work better than files, but when the inputs are all empty the files are
    // counted instead; the 1 avoids dividing by zero in a run without jobs.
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
    // Before anything is done there is no rate to go by, and the division would be by zero.
    if (fraction > 0.0) {
        int seconds = static_cast<int>(std::lround(elapsed * (1.0 - fraction) / fraction));
        char text[32];
        std::snprintf(text, sizeof text, ", %d:%02d left", seconds / 60, seconds % 60);
        left = text;
    }
    std::fprintf(stderr, "%s[%s] %zu/%zu files, %s/%s%s", CLEAR_LINE, bar.c_str(),
                 progress.files_done, total_files, megabytes(progress.bytes_done).c_str(),
                 megabytes(progress.bytes_total).c_str(), left.c_str());
    std::fflush(stderr);
    progress.bar_shown = true;
    set_progress_line_open(true);
}

// Call it once for each job, as a second call would count the job twice, and never from two
// threads at once, as it takes no lock. The result is stored before report_done runs, which reads
// it.
void job_done(Progress& progress, size_t index, const JobResult& result) {
    progress.results[index] = result;
    progress.done[index] = true;
    ++progress.files_done;
    progress.bytes_done += progress.run->jobs[index].bytes;
    if (!result.error.empty()) ++progress.failed;
    if (result.skipped) ++progress.skipped_count;
    if (result.error.empty() && result.lines_not_shown) ++progress.lines_not_shown;
    if (result.error.empty() && result.not_text) ++progress.not_text;
    // Of 10 jobs done, 2 failed and 1 skipped leave 7 converted.
    note_converted(progress.files_done - progress.failed - progress.skipped_count);
    report_done(progress);
}

// Meant for after the last job_done: converted is taken from the total number of jobs, so one
// still unfinished would count as converted.
int report_run(const Progress& progress) {
    size_t total_files = progress.run->jobs.size();
    size_t converted = total_files - progress.failed - progress.skipped_count;
    std::string skipped;
    if (progress.skipped_count)
        skipped = ", " + std::to_string(progress.skipped_count) + " skipped";
    // These two counts overlap with the converted files, so the figures in the summary need not
    // add up to the total.
    if (progress.lines_not_shown)
        skipped += ", " + std::to_string(progress.lines_not_shown) + " with lines not shown";
    if (progress.not_text) skipped += ", " + std::to_string(progress.not_text) + " not like text";
    if (!progress.run->request.quiet)
        std::fprintf(stderr, "%s: %zu of %zu file%s converted to %s%s, %zu failed, %s in %.2f s\n",
                     PROGRAM, converted, total_files, total_files == 1 ? "" : "s",
                     progress.run->request.format->name, skipped.c_str(), progress.failed,
                     megabytes(progress.bytes_total).c_str(), seconds_since(progress.start));
    // Said even in a quiet run, and an empty run counts as failed; skipped files alone do not.
    if (total_files == 0) {
        std::fprintf(stderr, "%s: nothing to convert: no %s files\n", PROGRAM,
                     document_patterns("or").c_str());
        return EXIT_FAILED;
    }
    return progress.failed ? EXIT_FAILED : EXIT_CONVERTED;
}

void say_workers(size_t files, size_t at_a_time) {
    std::fprintf(stderr, "%s: %zu file%s, %zu at a time\n", PROGRAM, files, files == 1 ? "" : "s",
                 at_a_time);
}

std::string failure_message(const std::string& input, const FormatResult& result) {
    const std::string name = quoted_name(input);
    if (result.loaded == LOAD_NOT_OPENED) return name + ": cannot be opened";
    if (result.loaded == LOAD_OUT_OF_MEMORY) return name + ": " + OUT_OF_MEMORY;
    switch (result.failure.kind) {
    case NOT_FAILED: return "";
    case FAILED: return name + ": " + result.failure.text;
    // The text stands without the input's name, since it speaks of a path of its own.
    case FAILED_AT_PATH: return result.failure.text;
    case FAILED_FOR_MEMORY: return name + ": " + OUT_OF_MEMORY;
    }
    return "";
}

namespace {

std::string cut_lines_message(const std::string& input, const CutLines& cut) {
    char text[160];
    std::snprintf(text, sizeof text,
                  ": %d line%s cut at the page's right edge (%d columns; the widest has %d): "
                  "--fit-width keeps %s%s",
                  static_cast<int>(cut.count), cut.count == 1 ? " is" : "s are",
                  static_cast<int>(cut.columns), static_cast<int>(cut.widest),
                  cut.count == 1 ? "it" : "them", cut.turning_keeps ? ", as does --landscape" : "");
    // The name is joined outside the fixed buffer, so a long one cannot push the advice out of it.
    return quoted_name(input) + text;
}

// "1 line is" or "3 lines are"; verbs given as singular and plural.
std::string lines_are(int64_t count, const char* one, const char* many) {
    return std::to_string(count) + (count == 1 ? " line " : " lines ") + (count == 1 ? one : many);
}

// One sentence a cause, as the reading counted them, then what keeps them.
std::string dropped_lines_message(const std::string& input, const DroppedLines& dropped) {
    const int64_t total = dropped_total(dropped);
    std::string text = quoted_name(input) + ": " +
                       lines_are(total, "of the file is", "of the file are") + " not shown: ";
    std::vector<std::string> causes;
    if (dropped.unterminated) causes.push_back("the last line has no line feed");
    if (dropped.long_lines)
        causes.push_back(lines_are(dropped.long_lines, "is", "are") +
                         " longer than 510 bytes (only " +
                         (dropped.long_lines == 1 ? "its end is" : "their ends are") + " shown)");
    if (dropped.nul_lines)
        causes.push_back(lines_are(dropped.nul_lines, "holds", "hold") + " a NUL byte");
    for (const std::string& cause : causes)
        text += cause + "; ";
    return text + "--whole-lines keeps " + (total == 1 ? "it" : "them");
}

} // namespace

// The checks are independent, so one file can give several warnings, in this order; the vector is
// empty when none applies.
std::vector<std::string> warning_messages(const std::string& input, const FormatResult& result,
                                          const TextKind& kind) {
    std::vector<std::string> warnings;
    if (kind.not_text)
        warnings.push_back(quoted_name(input) + ": does not look like a text document (" +
                           std::to_string(kind.control_percent) + " % control bytes)");
    if (kind.utf8_cyrillic)
        warnings.push_back(quoted_name(input) + ": looks like UTF-8 text, not CP866");
    if (result.no_lines) warnings.push_back(quoted_name(input) + ": the document has no lines");
    if (dropped_total(result.dropped) > 0)
        warnings.push_back(dropped_lines_message(input, result.dropped));
    if (result.cut.count > 0) warnings.push_back(cut_lines_message(input, result.cut));
    return warnings;
}

namespace {

// The decimal digits of value at out; returns how many.
size_t put_number(char* out, uint64_t value) {
    // Room for the largest uint64_t, which has 20 digits. They come out last first, 305 as 5, 0,
    // 3, and are turned round below; the do loop gives zero its one digit.
    char digits[20];
    size_t n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value);
    for (size_t k = 0; k < n; ++k)
        out[k] = digits[n - 1 - k];
    return n;
}

// Copies without the closing NUL and returns the length, so that pieces can be joined end to end.
size_t put_text(char* out, const char* text) {
    size_t n = 0;
    for (; text[n]; ++n)
        out[n] = text[n];
    return n;
}

} // namespace

// The one room check covers every write below, as the helpers check nothing: STOPPED_ROOM must
// hold the fixed words, PROGRAM and two numbers of up to 20 digits. With less room it returns 0
// and leaves out untouched. The text has no closing NUL, so use the returned length. It needs
// neither heap nor stdio, which a signal handler may not use.
size_t stopped_message(char* out, size_t room, uint64_t converted, uint64_t not_converted) {
    if (room < STOPPED_ROOM) return 0;
    size_t n = put_text(out, PROGRAM);
    n += put_text(out + n, ": stopped: ");
    n += put_number(out + n, converted);
    n += put_text(out + n, " converted, ");
    n += put_number(out + n, not_converted);
    n += put_text(out + n, " not converted\n");
    return n;
}

std::string crashed_message(const std::string& input) {
    return quoted_name(input) + ": the conversion crashed";
}
