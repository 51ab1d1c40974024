// The batch's worker processes: forked once the jobs are known, each taking the next job from
// a shared counter and reporting it on a pipe that this process polls.
#include "convert/batch.h"

#include "convert/convert_job.h"
#include "convert/interrupt.h"
#include "convert/write_all.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <poll.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// A worker's report of one job: its index, whether it was skipped, the lengths of its error and
// of its warnings, then their bytes, the warnings each ended by a line feed (a message holds
// none: names in it are quoted).
struct JobReport {
    uint64_t index;
    uint64_t skipped;
    uint64_t lines_not_shown;
    uint64_t not_text;
    uint64_t error_length;
    uint64_t warnings_length;
};

std::string joined_warnings(const JobResult& result) {
    std::string joined;
    for (const std::string& warning : result.warnings)
        joined += warning + "\n";
    return joined;
}

std::vector<std::string> split_warnings(const std::string& joined) {
    std::vector<std::string> warnings;
    for (size_t from = 0, end; (end = joined.find('\n', from)) != std::string::npos; from = end + 1)
        warnings.push_back(joined.substr(from, end - from));
    return warnings;
}

// A worker process: takes the next job from the shared counter until none is left, and
// reports each on its pipe.
[[noreturn]] void run_worker(const ConvertRun& run, std::atomic<size_t>* next, int report) {
    for (size_t i = next->fetch_add(1); i < run.jobs.size(); i = next->fetch_add(1)) {
        JobResult result = convert_job(run, run.jobs[i]);
        const std::string& error = result.error;
        const std::string warnings = joined_warnings(result);
        JobReport header{i,
                         result.skipped,
                         result.lines_not_shown,
                         result.not_text,
                         error.size(),
                         warnings.size()};
        if (write_all(report, &header, sizeof header) != sizeof header ||
            write_all(report, error.data(), error.size()) != error.size() ||
            write_all(report, warnings.data(), warnings.size()) != warnings.size())
            break;
    }
    _exit(0);
}

struct Worker {
    pid_t pid;
    int report;
    std::string received;
};

// Takes the complete reports out of what a worker has sent so far.
void take_reports(const ConvertRun& run, Progress& progress, Worker& worker) {
    while (worker.received.size() >= sizeof(JobReport)) {
        JobReport header;
        std::memcpy(&header, worker.received.data(), sizeof header);
        size_t length = sizeof header + header.error_length + header.warnings_length;
        if (worker.received.size() < length) return;
        if (header.index < run.jobs.size() && !progress.done[header.index])
            job_done(progress, header.index,
                     JobResult{worker.received.substr(sizeof header, header.error_length),
                               header.skipped != 0,
                               split_warnings(worker.received.substr(
                                   sizeof header + header.error_length, header.warnings_length)),
                               header.lines_not_shown != 0, header.not_text != 0});
        worker.received.erase(0, length);
    }
}

// Every job, one after the other, in this process.
void run_here(const ConvertRun& run, Progress& progress) {
    for (size_t i = 0; i < run.jobs.size(); ++i) {
        if (progress.on_terminal) draw_bar(progress);
        job_done(progress, i, convert_job(run, run.jobs[i]));
    }
    clear_bar(progress);
}

// Forks up to count workers, each with its report pipe; fewer when the system refuses more.
std::vector<Worker> start_workers(const ConvertRun& run, std::atomic<size_t>* next, size_t count) {
    std::fflush(nullptr);
    std::vector<Worker> workers;
    for (size_t w = 0; w < count; ++w) {
        int ends[2];
        if (pipe(ends) != 0) break;
        pid_t pid = fork();
        if (pid == 0) {
            forget_workers();
            set_progress_line_open(false);
            report_stop(0, false);
            close(ends[0]);
            for (const Worker& other : workers)
                close(other.report);
            run_worker(run, next, ends[1]);
        }
        close(ends[1]);
        if (pid < 0) {
            close(ends[0]);
            break;
        }
        record_worker(pid);
        workers.push_back(Worker{pid, ends[0], ""});
    }
    return workers;
}

// Reads the workers' reports until every pipe is closed, each worker waited for as its pipe
// closes.
void collect_reports(const ConvertRun& run, Progress& progress, std::vector<Worker>& workers) {
    std::vector<pollfd> open_reports;
    for (;;) {
        open_reports.clear();
        for (const Worker& worker : workers)
            if (worker.report >= 0) open_reports.push_back(pollfd{worker.report, POLLIN, 0});
        if (open_reports.empty()) break;
        if (progress.on_terminal) draw_bar(progress);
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
                take_reports(run, progress, worker);
                continue;
            }
            close(worker.report);
            worker.report = -1;
            forget_worker(worker.pid);
            waitpid(worker.pid, nullptr, 0);
        }
    }
}

} // namespace

// The jobs run in worker processes rather than threads: a file that crashes a worker costs
// only that file, and the workers share no heap or stdio locks. One file, or -j 1, runs here.
void run_jobs(const ConvertRun& run, Progress& progress) {
    const OutputFormat& format = *run.request.format;
    if (format.prepare && !run.jobs.empty()) format.prepare();
    size_t count = std::min<size_t>(static_cast<size_t>(run.request.processes), run.jobs.size());
    if (run.request.verbose) say_workers(run.jobs.size(), std::max<size_t>(count, 1));
    if (count <= 1) {
        run_here(run, progress);
        return;
    }
    void* shared = mmap(nullptr, sizeof(std::atomic<size_t>), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) {
        run_here(run, progress);
        return;
    }
    auto* next = new (shared) std::atomic<size_t>(0);
    std::vector<Worker> workers = start_workers(run, next, count);
    // Without a single worker the jobs still run, here.
    if (workers.empty()) {
        munmap(shared, sizeof(std::atomic<size_t>));
        run_here(run, progress);
        return;
    }
    collect_reports(run, progress, workers);
    // A job a worker took but never reported ended with the worker.
    for (size_t i = 0; i < run.jobs.size(); ++i)
        if (!progress.done[i])
            job_done(progress, i, JobResult{crashed_message(run.jobs[i].input), false, {}});
    munmap(shared, sizeof(std::atomic<size_t>));
    clear_bar(progress);
}
