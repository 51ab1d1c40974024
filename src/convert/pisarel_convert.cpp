// pisarel-convert: the command line, the walk of the inputs, the output names and the rules
// that keep existing files safe, and the parallel batch with its progress bar and summary.
#include "convert/convert_format.h"
#include "convert/convert_fonts.h"
#include "convert/output_files.h"
#include "convert/pdf_document.h"
#include "render/cp866_unicode.h"

#include <CLI/CLI.hpp>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <malloc.h>
#include <stdio.h>
#include <string>
#include <sys/stat.h>
#include <new>
#include <poll.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* PROGRAM = "pisarel-convert";
constexpr const char* VERSION = PISAREL_VERSION;
// Returned when each job converted; one failed job, or an empty job list, gives EXIT_FAILED, and a
// command line refused before a job runs gives EXIT_USAGE.
constexpr int EXIT_CONVERTED = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

// The names must stay in step with the --to list in main, which finds the format by name and
// leaves batch.format null if none matches. txt has only a while-loading converter, so convert_job
// hands it the path; pdf and png have only the other kind and get a document already loaded.
const OutputFormat FORMATS[] = {
    {"txt", ".txt", false, true, nullptr, convert_txt_while_loading},
    {"pdf", ".pdf", false, true, convert_pdf, nullptr},
    {"png", ".png", true, false, convert_png, nullptr},
};

// The file types the viewer's Open dialog offers.
const char* const INPUT_EXTENSIONS[] = {".psr", ".txt"};

// One input and its outcome. add_input makes it, check_outputs may put an error in it, convert_job
// carries it out and job_done records the result. A job that cannot run stays in the list, so its
// error is printed in its turn and counted as a failure.
struct ConvertJob {
    std::string input;  // as given or as the walk found it
    std::string output; // the output file; for png the name the page numbers go into
    std::string error;  // set when the job cannot run at all
    // The input's size, used only for the progress and the summary; 0 when it cannot be read.
    uint64_t bytes;
    bool converted;
};

// Everything a conversion needs, filled in by main before the workers are forked. Each worker then
// has its own copy, so a change made there does not reach the parent: results come back over the
// pipe alone.
struct Batch {
    const OutputFormat* format;
    ConvertOptions options;
    FontSet fonts;
    bool force;
    // Whether -o was named; without it check_outputs refuses an output that lands in its input's
    // folder.
    bool output_given;
    std::vector<ConvertJob> jobs;
};

// Changes A to Z only, whatever the locale; bytes of UTF-8 or CP866 letters pass through as they
// are.
std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The extension is compared with its dot and in lower case, so REPORT.TXT is offered. A file named
// just .txt has no extension by the rules of std::filesystem and is not.
bool offered_type(const fs::path& path) {
    std::string extension = lower(path.extension().string());
    for (const char* offered : INPUT_EXTENSIONS)
        if (extension == offered) return true;
    return false;
}

// For a format with a file per page, the path of page 0 stands for the whole output in the checks
// for existing and identical files.
std::string first_output_path(const ConvertJob& job, const OutputFormat& format) {
    return format.file_per_page ? page_path(job.output, 0) : job.output;
}

// b first: it is an output, which mostly does not exist yet.
bool same_file(const std::string& a, const std::string& b) {
    struct stat x, y;
    // Device and inode are compared, not names, so a symbolic or hard link to the input is
    // recognised as the input. If either file is missing the answer is false.
    return stat(b.c_str(), &y) == 0 && stat(a.c_str(), &x) == 0 && x.st_dev == y.st_dev &&
           x.st_ino == y.st_ino;
}

// The UTF-8 of a file name, every byte that is not part of valid UTF-8 read as CP866 would
// be: names written on DOS often are.
std::string title_of(const std::string& input) {
    std::string name = fs::path(input).filename().string();
    std::string title;
    for (size_t i = 0; i < name.size();) {
        auto byte = [&](size_t k) { return static_cast<unsigned char>(name[k]); };
        unsigned char c = byte(i);
        // The number of continuation bytes the lead byte calls for. The value means nothing for
        // 0x80 to 0xBF, which the next line rejects as lead bytes, along with 0xC0, 0xC1 and those
        // above 0xF4.
        size_t more = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        bool valid = c < 0x80 || (c >= 0xC2 && c <= 0xF4);
        // The length is tested before the byte is read, so a sequence cut off by the end of the
        // name is invalid rather than read past it.
        for (size_t k = 1; valid && k <= more; ++k)
            valid = i + k < name.size() && (byte(i + k) & 0xC0) == 0x80;
        if (valid) {
            title.append(name, i, more + 1);
            i += more + 1;
            continue;
        }
        // Three bytes are enough: the CP866 characters all lie below U+10000. A stray byte 0x80,
        // for example, is the Cyrillic capital A, U+0410, and goes out as D0 90. Only this one
        // byte is consumed, so the next is judged afresh.
        unsigned char bytes[3];
        title.append(reinterpret_cast<const char*>(bytes), utf8_encode(CP866_UNICODE[c], bytes));
        ++i;
    }
    return title;
}

// Converts one job; returns "" or the reason it failed, naming the path.
std::string convert_job(const Batch& batch, const ConvertJob& job) {
    // Refused earlier by add_input or check_outputs; nothing is opened or written for it.
    if (!job.error.empty()) return job.error;
    struct stat info;
    if (stat(job.input.c_str(), &info) != 0) return job.input + ": " + std::strerror(errno);
    // Tested before the open below, because opening a FIFO for reading would wait for a writer.
    if (!S_ISREG(info.st_mode)) return job.input + ": not a regular file";
    // The loader says only that a file did not open; opening it first gives the reason.
    int probe = open(job.input.c_str(), O_RDONLY);
    if (probe < 0) return job.input + ": " + std::strerror(errno);
    close(probe);
    // Tested before the document is loaded, so a refused job costs no conversion. Standard output
    // has no file to protect.
    if (!batch.force && job.output != "-" && path_taken(first_output_path(job, *batch.format)))
        return first_output_path(job, *batch.format) + ": exists (--force overwrites it)";

    LineList document{nullptr};
    OutputFiles outputs{job.output, batch.format->file_per_page, batch.force, {}};
    LoadResult loaded = LOAD_COMPLETE;
    std::string error;
    // A converter of this kind loads the document itself and reports how that went through loaded;
    // the others run only on a document that loaded completely.
    if (batch.format->convert_while_loading) {
        error = batch.format->convert_while_loading(job.input.c_str(), &document, &loaded,
                                                    batch.options, &outputs);
    } else {
        loaded = load_document(&document, job.input.c_str());
        ConvertSource source{&document, &batch.fonts, title_of(job.input)};
        if (loaded == LOAD_COMPLETE) error = batch.format->convert(source, batch.options, &outputs);
    }
    // A failed load replaces whatever the converter said. Otherwise a message without ": " is
    // taken to name no path and gets the input's in front: "no space" becomes "a.psr: no space",
    // while "a.pdf: no space" stays.
    if (loaded == LOAD_NOT_OPENED)
        error = job.input + ": cannot be opened";
    else if (loaded == LOAD_OUT_OF_MEMORY)
        error = job.input + ": out of memory";
    else if (!error.empty() && error.find(": ") == std::string::npos)
        error = job.input + ": " + error;
    std::string finish_error;
    // finish_outputs stands first in the condition so that it runs after a failure too, and is
    // told of it by its second argument. Its own error is kept only when there is no earlier one.
    if (!finish_outputs(&outputs, error.empty(), &finish_error) && error.empty())
        error = finish_error;
    free_lines(&document);
    return error;
}

// The progress shown on a terminal, and the reports printed in input order.
struct Progress {
    // Held back here until the jobs before it are done as well.
    std::vector<std::string> errors; // per job, once it is done
    std::vector<bool> done;
    size_t reported; // the jobs before this one have had their errors printed
    // Counts failed jobs too, as bytes_done does, so the bar reaches its end whatever the outcome.
    size_t files_done;
    uint64_t bytes_done;
    uint64_t bytes_total;
    size_t failed;
    bool on_terminal;
    // A bar stands on the terminal's current line and must be erased before other text is printed.
    bool bar_shown;
    std::chrono::steady_clock::time_point start;
};

double seconds_since(std::chrono::steady_clock::time_point start) {
    // The steady clock is not moved when the system's time is set, so the estimate and the summary
    // cannot jump with it.
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string megabytes(uint64_t bytes) {
    char text[32];
    // Decimal units, not powers of two: 2048 bytes read as 2.0 kB and 1500000 as 1.5 MB.
    if (bytes < 1000000)
        std::snprintf(text, sizeof text, "%.1f kB", static_cast<double>(bytes) / 1e3);
    else
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    return text;
}

void clear_bar(Progress& progress) {
    if (!progress.bar_shown) return;
    // Back to the first column, then the terminal's sequence that erases to the end of the line.
    std::fputs("\r\033[K", stderr);
    progress.bar_shown = false;
}

void draw_bar(Progress& progress, size_t total_files) {
    // Progress goes by bytes, so one large file weighs more than many small ones. When no size is
    // known, or all are 0, it goes by files, with a divisor of at least 1.
    double fraction = progress.bytes_total ? static_cast<double>(progress.bytes_done) /
                                                 static_cast<double>(progress.bytes_total)
                                           : static_cast<double>(progress.files_done) /
                                                 static_cast<double>(total_files ? total_files : 1);
    constexpr int WIDTH = 30;
    // Rounded down, so the bar is full only at the end: half the bytes done gives 15 of the 30
    // places, and the resize fills the rest with dots.
    int filled = static_cast<int>(fraction * WIDTH);
    std::string bar(static_cast<size_t>(filled), '#');
    bar.resize(WIDTH, '.');
    double elapsed = seconds_since(progress.start);
    std::string left = "";
    // Assumes the rest goes at the average speed so far: 10 s for a quarter of the bytes gives 10
    // * 0.75 / 0.25 = 30 s, shown as 0:30. Before the first job is done there is no speed to go
    // by, and the division would be by zero.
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

// Prints the errors of the jobs that are done, in input order.
void report_done(Progress& progress) {
    // Stops at the first job still running. If job 2 ends before jobs 0 and 1, its error waits;
    // once those two are done, one call prints all that have become due.
    while (progress.reported < progress.done.size() && progress.done[progress.reported]) {
        const std::string& error = progress.errors[progress.reported];
        if (!error.empty()) {
            clear_bar(progress);
            std::fprintf(stderr, "%s: %s\n", PROGRAM, error.c_str());
        }
        ++progress.reported;
    }
}

// Runs only in the process that owns the progress, and must be called once a job, since a second
// call would count its file and bytes again. The error and the done mark are stored before
// report_done, which reads both.
void job_done(Batch& batch, Progress& progress, size_t index, const std::string& error) {
    batch.jobs[index].converted = error.empty();
    progress.errors[index] = error;
    progress.done[index] = true;
    ++progress.files_done;
    progress.bytes_done += batch.jobs[index].bytes;
    if (!error.empty()) ++progress.failed;
    report_done(progress);
}

// A worker's report of one job: its index, the length of its error, then the error's bytes.
struct JobReport {
    // The struct's bytes are sent as they lie in memory, which works because both ends of the pipe
    // are the same program after a fork.
    uint64_t index;
    uint64_t error_length;
};

// A write to a pipe may take only part of the data or be interrupted by a signal, so it goes on
// until all is sent. With size 0, the empty error of a converted job, it succeeds without writing.
bool write_all(int descriptor, const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t written = write(descriptor, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// A worker process: takes the next job from the shared counter until none is left, and
// reports each on its pipe.
[[noreturn]] void run_worker(const Batch& batch, std::atomic<size_t>* next, int report) {
    // fetch_add gives each index to exactly one worker, so a slow file holds up only its own
    // worker while the others take the rest. Each worker ends when it draws an index past the last
    // job.
    for (size_t i = next->fetch_add(1); i < batch.jobs.size(); i = next->fetch_add(1)) {
        std::string error = convert_job(batch, batch.jobs[i]);
        JobReport header{i, error.size()};
        // If the report cannot be sent, the worker gives up; the parent finds the job not done and
        // reports it as crashed.
        if (!write_all(report, &header, sizeof header) ||
            !write_all(report, error.data(), error.size()))
            break;
    }
    // Ends without running the exit handlers and static destructors inherited from the parent, or
    // flushing its stdio buffers.
    _exit(0);
}

struct Worker {
    pid_t pid;
    // The parent's reading end of the pipe, -1 once the worker has ended and it is closed.
    int report;
    // Bytes read but not yet forming a whole report; reads do not follow the reports' boundaries.
    std::string received;
};

// Takes the complete reports out of what a worker has sent so far.
void take_reports(Batch& batch, Progress& progress, Worker& worker) {
    while (worker.received.size() >= sizeof(JobReport)) {
        JobReport header;
        // Copied out because the buffer need not be aligned for a JobReport.
        std::memcpy(&header, worker.received.data(), sizeof header);
        // The error's text has not all arrived: the header stays in the buffer and is read again
        // after the next read.
        if (worker.received.size() < sizeof header + header.error_length) return;
        // A report for an unknown job or one already done is dropped, which keeps the index in
        // range and the counts right.
        if (header.index < batch.jobs.size() && !progress.done[header.index])
            job_done(batch, progress, header.index,
                     worker.received.substr(sizeof header, header.error_length));
        worker.received.erase(0, sizeof header + header.error_length);
    }
}

// The jobs run in worker processes rather than threads: a file that crashes a worker costs
// only that file, and the workers share no heap or stdio locks. One file, or -j 1, runs here.
void run_batch(Batch& batch, int32_t processes, Progress& progress) {
    // Never more workers than jobs: -j 8 with 3 files starts 3. An empty batch gives 0 and falls
    // through the loop below.
    size_t count = std::min<size_t>(static_cast<size_t>(processes), batch.jobs.size());
    if (count <= 1) {
        for (size_t i = 0; i < batch.jobs.size(); ++i) {
            if (progress.on_terminal) draw_bar(progress, batch.jobs.size());
            job_done(batch, progress, i, convert_job(batch, batch.jobs[i]));
        }
        clear_bar(progress);
        return;
    }
    // The counter must be in shared memory: in ordinary memory each worker would advance its own
    // copy after the fork, and every file would be converted once by each.
    void* shared = mmap(nullptr, sizeof(std::atomic<size_t>), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) {
        run_batch(batch, 1, progress);
        return;
    }
    auto* next = new (shared) std::atomic<size_t>(0);
    // Text still buffered would be copied into each child by the fork and could be written twice.
    std::fflush(nullptr);
    std::vector<Worker> workers;
    for (size_t w = 0; w < count; ++w) {
        int ends[2];
        // Fewer workers than planned are enough, as those already started share out all the jobs
        // through the counter.
        if (pipe(ends) != 0) break;
        pid_t pid = fork();
        if (pid == 0) {
            // The child keeps only the writing end of its own pipe; the reading ends, its own and
            // those of the earlier workers, belong to the parent.
            close(ends[0]);
            for (const Worker& other : workers)
                close(other.report);
            run_worker(batch, next, ends[1]);
        }
        // Closed before the next fork, so that the worker alone holds the writing end. Otherwise
        // its pipe would not report its end when the worker exits or crashes, and the loop below
        // would wait for ever.
        close(ends[1]);
        if (pid < 0) {
            close(ends[0]);
            break;
        }
        workers.push_back(Worker{pid, ends[0], ""});
    }
    // Without a single worker the jobs still run, here.
    if (workers.empty()) {
        munmap(shared, sizeof(std::atomic<size_t>));
        run_batch(batch, 1, progress);
        return;
    }
    std::vector<pollfd> open_reports;
    for (;;) {
        // Rebuilt each round from the workers still connected; when none is left, all have ended.
        open_reports.clear();
        for (const Worker& worker : workers)
            if (worker.report >= 0) open_reports.push_back(pollfd{worker.report, POLLIN, 0});
        if (open_reports.empty()) break;
        if (progress.on_terminal) draw_bar(progress, batch.jobs.size());
        // The timeout of 200 ms returns even without a report, so the bar's time estimate goes on
        // moving during a long file.
        if (poll(open_reports.data(), open_reports.size(), 200) < 0 && errno != EINTR) break;
        for (Worker& worker : workers) {
            if (worker.report < 0) continue;
            pollfd* polled = nullptr;
            for (pollfd& p : open_reports)
                if (p.fd == worker.report) polled = &p;
            if (!polled || !polled->revents) continue;
            char buffer[65536];
            ssize_t got = read(worker.report, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got > 0) {
                worker.received.append(buffer, static_cast<size_t>(got));
                take_reports(batch, progress, worker);
                continue;
            }
            // The read gave end of file or an error, so the worker is finished. Reports sent
            // before a crash have been read by then, as a pipe yields its remaining data before
            // its end. waitpid removes the ended process.
            close(worker.report);
            worker.report = -1;
            waitpid(worker.pid, nullptr, 0);
        }
    }
    // A job a worker took but never reported ended with the worker.
    for (size_t i = 0; i < batch.jobs.size(); ++i)
        if (!progress.done[i])
            job_done(batch, progress, i, batch.jobs[i].input + ": the conversion crashed");
    munmap(shared, sizeof(std::atomic<size_t>));
    clear_bar(progress);
}

// Command-line values

bool parse_millimetres(const std::string& text, int32_t* hundredths) {
    char* end = nullptr;
    errno = 0;
    double value = std::strtod(text.c_str(), &end);
    // Refuses text without a number, text after it, and values outside 0 to 10000 mm; the negated
    // comparison also catches NaN, which fails every comparison. The limit keeps the result at
    // 1000000 at most, well within int32_t. 12.7 gives 1270.
    if (errno || end == text.c_str() || *end || !(value >= 0.0) || value > 10000.0) return false;
    *hundredths = static_cast<int32_t>(std::lround(value * 100.0));
    return true;
}

// "a4", "letter" or WIDTHxHEIGHTmm, in hundredths of a millimetre.
bool parse_paper(const std::string& text, int32_t* width, int32_t* height) {
    std::string name = lower(text);
    if (name == "a4") {
        *width = 21000;
        *height = 29700;
        return true;
    }
    if (name == "letter") {
        *width = 21590;
        *height = 27940;
        return true;
    }
    // For 210x297mm the x is at 3 and the length 9, so the height is the 9 - 2 - 3 - 1 = 3
    // characters after it, giving 21000 by 29700. With mm at the end, the x cannot be among the
    // last two characters, so that length is never below zero.
    size_t x = name.find('x');
    if (x == std::string::npos || name.size() < 3 || name.compare(name.size() - 2, 2, "mm") != 0)
        return false;
    return parse_millimetres(name.substr(0, x), width) &&
           parse_millimetres(name.substr(x + 1, name.size() - 2 - x - 1), height) && *width > 0 &&
           *height > 0;
}

bool parse_margins(const std::string& text, PageMargins* margins) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t comma; (comma = text.find(',', from)) != std::string::npos; from = comma + 1)
        parts.push_back(text.substr(from, comma - from));
    // What follows the last comma. A trailing comma leaves an empty part here, which
    // parse_millimetres refuses.
    parts.push_back(text.substr(from));
    if (parts.size() == 1) parts.assign(4, parts[0]);
    if (parts.size() != 4) return false;
    return parse_millimetres(parts[0], &margins->left) &&
           parse_millimetres(parts[1], &margins->top) &&
           parse_millimetres(parts[2], &margins->right) &&
           parse_millimetres(parts[3], &margins->bottom);
}

int usage_error(const std::string& message) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", PROGRAM,
                 message.c_str(), PROGRAM);
    // Returned so that main can print the message and leave in one statement.
    return EXIT_USAGE;
}

// The jobs of one input: a file, or with recursive a folder walked for the offered types.
// Relative is where the input's outputs go under the output folder.
void add_input(Batch& batch, const std::string& input, bool recursive, const fs::path& out_root,
               const std::string& out_file, std::vector<ConvertJob>& jobs) {
    const char* extension = batch.format->extension;
    struct stat info;
    // stat follows symbolic links, so a link to a folder is treated as the folder.
    if (stat(input.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        if (!recursive) {
            // A failed job rather than a usage error: the other inputs are still converted.
            jobs.push_back(
                {input, "", input + ": is a folder (-r converts the files in it)", 0, false});
            return;
        }
        std::error_code code;
        fs::recursive_directory_iterator walk(input, code), end;
        if (code) {
            jobs.push_back({input, "", input + ": " + code.message(), 0, false});
            return;
        }
        // Gathered apart from jobs so that the sort orders only this folder's files, which the
        // walk gives in no fixed order; the inputs keep the order of the command line.
        std::vector<ConvertJob> found;
        for (; walk != end; walk.increment(code)) {
            if (code) {
                found.push_back({walk->path().string(), "",
                                 walk->path().string() + ": " + code.message(), 0, false});
                break;
            }
            const fs::path& path = walk->path();
            // An earlier run's outputs inside the folder are not inputs.
            if (walk->is_directory(code) && !out_root.empty() &&
                fs::equivalent(path, out_root, code)) {
                // Keeps the walk from entering the output folder: with -r docs -o docs/out,
                // nothing under docs/out becomes a job.
                walk.disable_recursion_pending();
                continue;
            }
            if (walk->is_directory(code) || !offered_type(path)) continue;
            // The folder's structure is repeated under the output folder: docs/a/b.psr of input
            // docs, with -o out and pdf, goes to out/a/b.pdf.
            fs::path relative = path.lexically_relative(input);
            fs::path output = out_root / relative;
            output.replace_extension(extension);
            uint64_t bytes = walk->is_regular_file(code) ? walk->file_size(code) : 0;
            found.push_back({path.string(), output.string(), "", bytes, false});
        }
        std::sort(found.begin(), found.end(),
                  [](const ConvertJob& a, const ConvertJob& b) { return a.input < b.input; });
        jobs.insert(jobs.end(), found.begin(), found.end());
        return;
    }
    // A file named with -o is used exactly as given, extension included; otherwise the input's
    // name with the format's extension goes under out_root.
    std::string output = out_file;
    if (output.empty()) {
        fs::path name = fs::path(input).filename();
        name.replace_extension(extension);
        output = (out_root / name).string();
    }
    // A missing input still becomes a job, with size 0, and convert_job gives the reason.
    uint64_t bytes = stat(input.c_str(), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
    jobs.push_back({input, output, "", bytes, false});
}

// The rules no job may break: one output written twice, an output that is its own input, an
// output next to its input without being told so.
void check_outputs(Batch& batch) {
    // fs::absolute asks for the working folder each time: a batch of thousands asks once.
    std::error_code code;
    const fs::path cwd = fs::current_path(code);
    auto absolute = [&](const std::string& path) {
        fs::path p(path);
        return p.is_absolute() || code ? p : cwd / p;
    };
    // Sorted by path and then by job index, so equal outputs stand side by side with the earliest
    // job first. That one keeps its output and the later ones get the error: a.psr and a.txt, both
    // to a.pdf, clash this way. Normalising makes ./a.pdf and a.pdf equal.
    std::vector<std::pair<std::string, size_t>> names;
    for (size_t i = 0; i < batch.jobs.size(); ++i)
        if (batch.jobs[i].error.empty() && batch.jobs[i].output != "-")
            names.push_back({absolute(batch.jobs[i].output).lexically_normal().string(), i});
    std::sort(names.begin(), names.end());
    for (size_t k = 1; k < names.size(); ++k)
        if (names[k].first == names[k - 1].first) {
            ConvertJob& job = batch.jobs[names[k].second];
            job.error = job.input + ": its output " + job.output + " is also the output of " +
                        batch.jobs[names[k - 1].second].input;
        }
    for (ConvertJob& job : batch.jobs) {
        // A job already refused keeps its first reason.
        if (!job.error.empty() || job.output == "-") continue;
        std::string first = first_output_path(job, *batch.format);
        if (same_file(job.input, first)) {
            job.error = job.input + ": the output would overwrite the input";
            continue;
        }
        if (batch.output_given) continue;
        std::error_code same_code;
        fs::path input_folder = absolute(job.input).parent_path();
        fs::path output_folder = absolute(first).parent_path();
        // Compares the folders themselves, not their spelling. When one does not exist the
        // comparison fails and counts as different, leaving the job as it is.
        if (fs::equivalent(input_folder, output_folder, same_code))
            job.error = job.input + ": the output would go next to it; name the output with -o";
    }
}

} // namespace

// Checks the whole command line and loads the fonts before it makes the jobs, so a usage error
// leaves no output behind. The jobs are then listed, checked against each other and run, and the
// summary and exit code follow from the failures counted.
int main(int argc, char** argv) {
    // Pages are drawn and compressed on several threads, each freeing a few hundred KiB of
    // buffers a page. With glibc's default limits every thread's heap was given back to the
    // system and faulted in again page after page, which cost a third of a PDF's time; fixed
    // limits keep that memory in the process (and leave large page pictures to mmap).
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    // Blocks of 1 MiB and more come from mmap and go back to the system when freed. Setting these
    // limits also stops glibc from adjusting them itself.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    CLI::App app{"Converts Pisarel documents and MS-DOS text files (CP866) to UTF-8 text, "
                 "searchable PDF or PNG pages, drawn with the viewer's own fonts and page "
                 "layout.",
                 PROGRAM};
    app.set_version_flag("--version", std::string(PROGRAM) + " " + VERSION);
    std::string to, output, paper = "a4", margins_text = "15", fonts_folder;
    std::vector<std::string> inputs;
    std::vector<int32_t> screen_ppmm{3};
    bool recursive = false, force = false, crlf = false, expand_tabs = false;
    // hardware_concurrency may return 0 when the number is unknown; there is always at least one
    // job at a time.
    int32_t jobs = static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
    int32_t dpi = 300, scale = 1;
    app.add_option("--to", to, "output format")
        ->required()
        ->check(CLI::IsMember({"txt", "pdf", "png"}));
    app.add_option("inputs", inputs, "documents, or with -r folders")->required();
    app.add_option("-o,--output", output,
                   "output file (one input) or folder; - is standard output (txt, pdf)");
    app.add_flag("-r,--recursive", recursive,
                 "walk folders for *.psr and *.txt files (any letter case)");
    app.add_flag("-f,--force", force, "overwrite existing output files");
    app.add_option("-j,--jobs", jobs, "files converted at the same time (default: the cores)")
        ->check(CLI::Range(1, 1024));
    app.add_flag("--crlf", crlf, "txt: end lines with CR LF");
    app.add_flag("--expand-tabs", expand_tabs, "txt: spaces to the next 8-column stop for tabs");
    app.add_option("--paper", paper, "pdf, png: a4, letter or WIDTHxHEIGHTmm (default a4)");
    app.add_option("--margins", margins_text, "pdf, png: L,T,R,B or one value, in mm (default 15)");
    app.add_option("--dpi", dpi, "pdf, png: the printer's resolution (default 300)")
        ->check(CLI::Range(10, 2400));
    app.add_option("--screen-ppmm", screen_ppmm,
                   "pdf, png: screen pixels per mm, X or X,Y (default 3)")
        ->delimiter(',')
        ->expected(1, 2)
        ->check(CLI::Range(1, 100));
    app.add_option("--scale", scale, "png: every page pixel an N x N square (default 1)")
        ->check(CLI::Range(1, 16));
    app.add_option("--fonts", fonts_folder,
                   "folder of font0.fnt ... font9.fnt (default: the built-in fonts)");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 reports --help and --version as exceptions too, with exit code 0, and app.exit
        // prints their text. Real errors get this program's own message and code instead of the
        // library's.
        if (e.get_exit_code() == 0) return app.exit(e);
        return usage_error(e.what());
    }

    Batch batch{};
    for (const OutputFormat& format : FORMATS)
        if (to == format.name) batch.format = &format;
    ConvertOptions& options = batch.options;
    if (!parse_paper(paper, &options.paper_width_mm, &options.paper_height_mm))
        return usage_error("--paper " + paper + ": a4, letter or WIDTHxHEIGHTmm");
    if (!parse_margins(margins_text, &options.margins))
        return usage_error("--margins " + margins_text + ": four sizes in mm, L,T,R,B");
    options.dpi = dpi;
    options.screen_ppmm_x = screen_ppmm[0];
    // A single value serves both directions: 3 gives 3 and 3, while 3,4 gives 3 across and 4 down.
    options.screen_ppmm_y = screen_ppmm.size() > 1 ? screen_ppmm[1] : screen_ppmm[0];
    options.png_scale = scale;
    options.crlf = crlf;
    options.expand_tabs = expand_tabs;
    // Text output has no paper, so the margins do not matter to it. The std::string makes this a
    // comparison of the text rather than of pointers.
    if (batch.format->name != std::string("txt") && !converter_layout(options).printable)
        return usage_error("the margins leave no room on the paper");
    batch.force = force;
    batch.output_given = !output.empty();

    bool many = inputs.size() > 1;
    for (const std::string& input : inputs) {
        struct stat info;
        // One folder counts as several inputs, since the number of files in it is not known yet.
        if (stat(input.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) many = true;
    }
    if (output == "-" && (many || !batch.format->to_stdout))
        return usage_error(batch.format->to_stdout
                               ? "-o - takes one input file"
                               : std::string("--to ") + to + " writes files: -o names a folder");
    fs::path out_root = ".";
    std::string out_file;
    if (!output.empty()) {
        struct stat info;
        // A trailing slash marks a folder even if it does not exist: -o out/ with a.psr gives a
        // file inside out, -o out a file called out, unless out is already a folder.
        bool folder =
            (stat(output.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) || output.back() == '/';
        if (many || folder) {
            if (stat(output.c_str(), &info) == 0 && !S_ISDIR(info.st_mode))
                return usage_error(output + ": not a folder, and there are several inputs");
            out_root = output;
        } else {
            out_file = output;
        }
    }

    // Loaded before the fork, so the workers inherit the fonts instead of each reading them.
    std::string font_error = load_converter_fonts(&batch.fonts, fonts_folder);
    if (!font_error.empty()) return usage_error(font_error);

    for (const std::string& input : inputs)
        add_input(batch, input, recursive, out_root, out_file, batch.jobs);
    // Needs the jobs of all the inputs, because two different inputs can lead to the same output.
    check_outputs(batch);

    Progress progress{};
    // Sized before the run: job_done writes to these by job index.
    progress.errors.assign(batch.jobs.size(), "");
    progress.done.assign(batch.jobs.size(), false);
    for (const ConvertJob& job : batch.jobs)
        progress.bytes_total += job.bytes;
    // With the document going to standard output the bar stays off, as the two could meet on one
    // terminal.
    progress.on_terminal = isatty(STDERR_FILENO) && output != "-";
    progress.start = std::chrono::steady_clock::now();
    // The PDF writer is loaded once, before the workers are forked, so that they share it; if
    // it cannot be, every file says why.
    std::string writer_error;
    if (batch.format->convert == convert_pdf && batch.jobs.size() > 0)
        pdf_document_writer(&writer_error);
    run_batch(batch, jobs, progress);
    free_fonts(&batch.fonts);

    size_t converted = batch.jobs.size() - progress.failed;
    std::fprintf(stderr, "%s: %zu of %zu file%s converted to %s, %zu failed, %s in %.2f s\n",
                 PROGRAM, converted, batch.jobs.size(), batch.jobs.size() == 1 ? "" : "s",
                 to.c_str(), progress.failed, megabytes(progress.bytes_total).c_str(),
                 seconds_since(progress.start));
    // Reached when the folders given hold no file of an offered type; it counts as a failure so
    // that a script notices.
    if (batch.jobs.empty()) {
        std::fprintf(stderr, "%s: nothing to convert: no *.psr or *.txt files\n", PROGRAM);
        return EXIT_FAILED;
    }
    return progress.failed ? EXIT_FAILED : EXIT_CONVERTED;
}
