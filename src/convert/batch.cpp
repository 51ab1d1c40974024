// The batch's worker processes: forked once the jobs are known, each taking the next job from
// a shared counter and reporting it on a pipe that this process polls.
#include "convert/batch.h"

#include "convert/convert_job.h"
#include "convert/interrupt.h"
#include "convert/quoted_name.h"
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

// A worker's report of one job: its index, whether it was skipped, the length of its error,
// then the error's bytes.
struct JobReport {
    uint64_t index;
    uint64_t skipped;
    uint64_t error_length;
};

// A worker process: takes the next job from the shared counter until none is left, and
// reports each on its pipe.
[[noreturn]] void run_worker(const Batch& batch, std::atomic<size_t>* next, int report) {
    for (size_t i = next->fetch_add(1); i < batch.jobs.size(); i = next->fetch_add(1)) {
        JobResult result = convert_job(batch, batch.jobs[i]);
        const std::string& error = result.error;
        JobReport header{i, result.skipped, error.size()};
        if (write_all(report, &header, sizeof header) != sizeof header ||
            write_all(report, error.data(), error.size()) != error.size())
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
void take_reports(const Batch& batch, Progress& progress, Worker& worker) {
    while (worker.received.size() >= sizeof(JobReport)) {
        JobReport header;
        std::memcpy(&header, worker.received.data(), sizeof header);
        if (worker.received.size() < sizeof header + header.error_length) return;
        if (header.index < batch.jobs.size() && !progress.done[header.index])
            job_done(progress, header.index, batch.jobs[header.index].bytes,
                     JobResult{worker.received.substr(sizeof header, header.error_length),
                               header.skipped != 0});
        worker.received.erase(0, sizeof header + header.error_length);
    }
}

// Every job, one after the other, in this process.
void run_here(const Batch& batch, Progress& progress) {
    for (size_t i = 0; i < batch.jobs.size(); ++i) {
        if (progress.on_terminal) draw_bar(progress, batch.jobs.size());
        job_done(progress, i, batch.jobs[i].bytes, convert_job(batch, batch.jobs[i]));
    }
    clear_bar(progress);
}

// Forks up to count workers, each with its report pipe; fewer when the system refuses more.
std::vector<Worker> start_workers(const Batch& batch, std::atomic<size_t>* next, size_t count) {
    std::fflush(nullptr);
    std::vector<Worker> workers;
    for (size_t w = 0; w < count; ++w) {
        int ends[2];
        if (pipe(ends) != 0) break;
        pid_t pid = fork();
        if (pid == 0) {
            forget_workers();
            set_progress_line_open(false);
            close(ends[0]);
            for (const Worker& other : workers)
                close(other.report);
            run_worker(batch, next, ends[1]);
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
void collect_reports(const Batch& batch, Progress& progress, std::vector<Worker>& workers) {
    std::vector<pollfd> open_reports;
    for (;;) {
        open_reports.clear();
        for (const Worker& worker : workers)
            if (worker.report >= 0) open_reports.push_back(pollfd{worker.report, POLLIN, 0});
        if (open_reports.empty()) break;
        if (progress.on_terminal) draw_bar(progress, batch.jobs.size());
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
void run_batch(const Batch& batch, int32_t processes, Progress& progress) {
    size_t count = std::min<size_t>(static_cast<size_t>(processes), batch.jobs.size());
    if (progress.verbose)
        std::fprintf(stderr, "%s: %zu file%s, %zu at a time\n", PROGRAM, batch.jobs.size(),
                     batch.jobs.size() == 1 ? "" : "s", std::max<size_t>(count, 1));
    if (count <= 1) {
        run_here(batch, progress);
        return;
    }
    void* shared = mmap(nullptr, sizeof(std::atomic<size_t>), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) {
        run_here(batch, progress);
        return;
    }
    auto* next = new (shared) std::atomic<size_t>(0);
    std::vector<Worker> workers = start_workers(batch, next, count);
    // Without a single worker the jobs still run, here.
    if (workers.empty()) {
        munmap(shared, sizeof(std::atomic<size_t>));
        run_here(batch, progress);
        return;
    }
    collect_reports(batch, progress, workers);
    // A job a worker took but never reported ended with the worker.
    for (size_t i = 0; i < batch.jobs.size(); ++i)
        if (!progress.done[i])
            job_done(
                progress, i, batch.jobs[i].bytes,
                JobResult{quoted_name(batch.jobs[i].input) + ": the conversion crashed", false});
    munmap(shared, sizeof(std::atomic<size_t>));
    clear_bar(progress);
}
