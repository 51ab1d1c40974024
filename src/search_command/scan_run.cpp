// The threads of a scan. Each takes the next file, reads it whole and scans it into a text of
// its own; the main thread prints those texts in the files' order as they are done. A thread
// runs no more than WINDOW files ahead of the printing, which bounds what waits in memory.
#include "search_command/scan_run.h"

#include "search/file_scan.h"
#include "search_command/scan_output.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sched.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Workers and the main thread meet in ScanRun. A worker claims an index from the atomic counter,
// scans that file without the lock and stores the result under it, while the main thread takes
// results from index 0 upward and moves printed on, which frees waiting workers. While printed is
// 0, indexes 0 to 4095 may run and 4096 waits.
constexpr size_t WINDOW = 4096;

struct FileResult {
    std::string out;
    std::string error;
    bool matched = false;
    bool done = false;
};

struct ScanRun {
    // The pointers are borrowed from run_scan_files's caller, and hold because the workers are
    // joined before it returns.
    const ScanRequest* request;
    const Searcher* searcher;
    const std::vector<ScanFile>* files;
    OutputStyle style;
    // Sized before the first thread starts and not resized after, so a slot's index stays good.
    std::vector<FileResult> results;
    std::atomic<size_t> next{0};
    std::mutex lock;
    std::condition_variable changed;
    // Results taken by the main thread so far; guarded by lock.
    size_t printed = 0;
};

// The whole file into bytes; "" or the reason it could not be read.
std::string read_whole_file(const std::string& path, std::vector<unsigned char>* bytes) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    struct stat info;
    if (fstat(fd, &info) != 0 || !(S_ISREG(info.st_mode) || S_ISFIFO(info.st_mode))) {
        // Saved first, since close may change errno.
        int failure = errno;
        close(fd);
        return S_ISDIR(info.st_mode) ? "is a folder"
               : failure             ? std::strerror(failure)
                                     : "not a regular file";
    }
    // One byte more than its size, so that a file that has grown is seen to have.
    size_t room = S_ISREG(info.st_mode) ? static_cast<size_t>(info.st_size) + 1 : 65536;
    // A file of 100 bytes gets 101: the first read can fill 100, and the second still has room to
    // return 0 for the end without doubling the buffer.
    bytes->resize(room);
    size_t got = 0;
    for (;;) {
        // A read into no room would return 0 and pass for the end of the file.
        if (got == bytes->size()) bytes->resize(bytes->size() * 2);
        ssize_t n = read(fd, bytes->data() + got, bytes->size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int failure = errno;
            close(fd);
            return std::strerror(failure);
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    // The scan takes size() as the text's length, so the unused room must go.
    bytes->resize(got);
    return "";
}

struct FileVisit {
    const ScanRun* run;
    const std::string* path;
    FileResult* result;
    int64_t lines;
};

bool visit_line(void* context, const MatchedLine& line) {
    FileVisit* visit = static_cast<FileVisit*>(context);
    ++visit->lines;
    ScanOutput output = visit->run->style.output;
    if (output == OUTPUT_LINES || output == OUTPUT_JSON)
        write_matched_line(visit->run->style, *visit->path, line, &visit->result->out);
    return output != OUTPUT_FILES; // one line is enough to name the file
}

void scan_one_file(const ScanRun& run, const ScanFile& file, FileResult* result,
                   std::vector<unsigned char>* bytes, ScanScratch* scratch) {
    if (!file.error.empty()) {
        result->error = file.error;
        return;
    }
    result->error = read_whole_file(file.path, bytes);
    if (!result->error.empty()) return;
    FileVisit visit{&run, &file.path, result, 0};
    bool lines = run.style.output == OUTPUT_LINES || run.style.output == OUTPUT_JSON;
    scan_file_bytes(*run.searcher, bytes->data(), bytes->size(), ScanNeeds{lines, lines}, scratch,
                    visit_line, &visit);
    // A file that could not be read has returned above, so its matched stays false.
    result->matched = visit.lines > 0;
    if (result->matched && (run.style.output == OUTPUT_COUNT || run.style.output == OUTPUT_FILES))
        write_file_summary(run.style, file.path, visit.lines, &result->out);
}

void scan_thread(ScanRun* run) {
    std::vector<unsigned char> bytes;
    ScanScratch scratch;
    prepare_scan_scratch(*run->searcher, &scratch);
    const size_t count = run->files->size();
    for (;;) {
        // The atomic step gives each index to one thread; past the last file it only tells the
        // thread to end.
        size_t k = run->next.fetch_add(1);
        if (k >= count) return;
        {
            std::unique_lock<std::mutex> hold(run->lock);
            // The file the main thread waits for has k equal to printed, so its worker is never
            // held here and the two cannot block each other.
            run->changed.wait(hold, [&] { return k < run->printed + WINDOW; });
        }
        FileResult result;
        scan_one_file(*run, (*run->files)[k], &result, &bytes, &scratch);
        // A large file's bytes are not kept for the next.
        if (bytes.capacity() > (size_t(64) << 20)) std::vector<unsigned char>().swap(bytes);
        std::lock_guard<std::mutex> hold(run->lock);
        run->results[k] = std::move(result);
        // Set after the move, which overwrites the slot's flag with the local result's false.
        run->results[k].done = true;
        // Workers and the main thread wait on the same condition, so waking just one could wake
        // the wrong one.
        run->changed.notify_all();
    }
}

} // namespace

int usable_cpus() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    unsigned n = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when it cannot tell.
    return n ? static_cast<int>(n) : 1;
}

int run_scan_files(const ScanRequest& request, const Searcher& searcher,
                   const std::vector<ScanFile>& files) {
    ScanRun run;
    run.request = &request;
    run.searcher = &searcher;
    run.files = &files;
    run.style = OutputStyle{request.output, request.json, request.color, request.null_names};
    run.results.resize(files.size());
    size_t thread_count = static_cast<size_t>(request.threads > 0 ? request.threads : 1);
    // Three files start at most three threads; no files start none, and the status is EXIT_NONE.
    if (thread_count > files.size()) thread_count = files.size();
    std::vector<std::thread> threads;
    for (size_t k = 0; k < thread_count; ++k)
        threads.emplace_back(scan_thread, &run);
    bool matched = false, failed = false;
    for (size_t k = 0; k < files.size(); ++k) {
        FileResult result;
        {
            std::unique_lock<std::mutex> hold(run.lock);
            run.changed.wait(hold, [&] { return run.results[k].done; });
            result = std::move(run.results[k]);
            run.results[k] = FileResult{};
            // Counted once the result is taken, before it is written, so workers need not wait for
            // the output.
            run.printed = k + 1;
            run.changed.notify_all();
        }
        if (!result.out.empty()) std::fwrite(result.out.data(), 1, result.out.size(), stdout);
        if (!result.error.empty()) {
            // Puts the output of earlier files ahead of the message when both streams go to one
            // place.
            std::fflush(stdout);
            std::fprintf(stderr, "pisarel-search: %s: %s\n", files[k].path.c_str(),
                         result.error.c_str());
            failed = true;
        }
        matched = matched || result.matched;
    }
    // The threads use run, a local here, and destroying an unjoined std::thread ends the program.
    for (std::thread& thread : threads)
        thread.join();
    // The fwrite results are not checked above; ferror still remembers an earlier failure.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "pisarel-search: standard output: %s\n", std::strerror(errno));
        return EXIT_TROUBLE;
    }
    // One failed file outranks matches in the others.
    return failed ? EXIT_TROUBLE : matched ? EXIT_FOUND : EXIT_NONE;
}
