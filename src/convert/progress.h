// A run's progress and everything it says: the bar shown on a terminal, each job's messages
// printed in input order, the summary at the end, and the texts of the messages.
#pragma once

#include "convert/convert_format.h"
#include "convert/convert_job.h"
#include "document/text_kind.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

struct ConvertRun;

// What the terminal is sent to take back its progress line: to the line's start, the line
// cleared.
constexpr char CLEAR_LINE[] = "\r\033[K";

// The words for memory that ran out.
extern const char* const OUT_OF_MEMORY;

struct Progress {
    const ConvertRun* run;
    std::vector<JobResult> results; // per job, once it is done
    std::vector<bool> done;
    size_t reported; // the jobs before this one have had their messages printed
    size_t files_done;
    uint64_t bytes_done;
    uint64_t bytes_total;
    size_t failed;
    size_t skipped_count;
    size_t lines_not_shown; // files whose reading left lines out
    size_t not_text;        // files that do not look like text documents
    bool on_terminal;       // the bar is drawn
    bool bar_shown;
    std::chrono::steady_clock::time_point start;
};

// The progress of the run's jobs, none done, from now on; with the bar when on_terminal (and
// the run is not quiet).
Progress start_progress(const ConvertRun& run, bool on_terminal);

void draw_bar(Progress& progress);
void clear_bar(Progress& progress);

// Job index has ended: the messages of the jobs done so far are printed in input order.
void job_done(Progress& progress, size_t index, const JobResult& result);

// Prints how the run went; returns the program's exit status.
int report_run(const Progress& progress);

// The verbose line of the workers: how many files, and how many at a time.
void say_workers(size_t files, size_t at_a_time);

// The message of a conversion of input that failed (its name quoted, and why, unless the text
// names its own path), or "" when it did not.
std::string failure_message(const std::string& input, const FormatResult& result);

// The warnings of a conversion of input: what its first bytes say of it (kind), and what its
// result says of the file (a document without lines, the lines the reading left out, the lines
// cut at the page's right edge).
std::vector<std::string> warning_messages(const std::string& input, const FormatResult& result,
                                          const TextKind& kind);

// The line a run stopped by SIGINT or SIGTERM ends with, written into out (room bytes, at least
// STOPPED_ROOM) by the signal handler: only what is async-signal-safe. Returns its length.
constexpr size_t STOPPED_ROOM = 128;
size_t stopped_message(char* out, size_t room, uint64_t converted, uint64_t not_converted);

// The message of a job whose worker ended before it reported it.
std::string crashed_message(const std::string& input);
