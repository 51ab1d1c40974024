// pisarel-search index ARCHIVE --db DB: the command line, the walk, the run and its summary.
#include "search_command/index_build.h"
#include "search_command/index_stop.h"
#include "search_command/subcommands.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* PROGRAM = "pisarel-search";

int index_usage_error(const std::string& message) {
    std::fprintf(stderr, "%s index: %s\nTry '%s index --help' for more information.\n", PROGRAM,
                 message.c_str(), PROGRAM);
    return 2;
}

// The affinity mask counts the CPUs this process may run on, which can be fewer than the machine
// has. The count of online CPUs serves when the mask cannot be read, and the result is at least 1.
unsigned usable_cpus() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<unsigned>(online) : 1;
}

// The path without the slashes at its end ("db/" and "db" are one database).
std::string without_end_slashes(std::string path) {
    // The size test keeps "/" itself. The ending matters to the first build too, which appends
    // ".building-PID" to this path: after "db/" that folder would land inside the database's
    // folder instead of beside it.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

void print_summary(const IndexRequest& request, const IndexOutcome& outcome, double seconds) {
    std::fprintf(stderr,
                 "%s: %s: %zu new, %zu changed, %zu removed, %zu unchanged; %.1f MB read in "
                 "%.2f s\n",
                 PROGRAM, request.database.c_str(), outcome.added, outcome.changed, outcome.removed,
                 outcome.unchanged, static_cast<double>(outcome.bytes_read) / 1e6, seconds);
}

} // namespace

int run_index(int argc, char** argv) {
    CLI::App app{"Indexes the documents (*.psr, *.txt) under ARCHIVE into the Xapian database DB, "
                 "by the text a reader sees: a first run reads every file, a later one only the "
                 "new and changed files, and removes the files gone. A stopped run leaves the "
                 "database as it was.",
                 std::string(PROGRAM) + " index"};
    IndexRequest request{};
    std::string archive;
    bool quiet = false;
    // Set before parsing, so it stands unless -j is given.
    request.jobs = usable_cpus();
    app.add_option("ARCHIVE", archive, "the folder of the documents")->required();
    app.add_option("--db", request.database, "the database's folder (made if missing)")->required();
    app.add_option("-j,--jobs", request.jobs, "threads reading and cutting (default: every CPU)")
        ->check(CLI::Range(1, 1024));
    app.add_flag("-q,--quiet", quiet, "no progress bar and no summary");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 reports --help by an exception as well, with exit code 0; app.exit prints the help
        // then. Any other parse error becomes the short usage message and status 2.
        return e.get_exit_code() == 0 ? app.exit(e) : index_usage_error(e.what());
    }
    char resolved[PATH_MAX];
    // The absolute path is stored in the database's metadata by a first build, so it must not
    // depend on the working directory. Links in ARCHIVE itself are resolved here, though the walk
    // follows none below it.
    if (!realpath(archive.c_str(), resolved)) {
        std::fprintf(stderr, "%s: %s: %s\n", PROGRAM, archive.c_str(), std::strerror(errno));
        return 2;
    }
    request.archive = resolved;
    struct stat status;
    if (stat(resolved, &status) != 0 || !S_ISDIR(status.st_mode)) {
        std::fprintf(stderr, "%s: %s: not a folder\n", PROGRAM, archive.c_str());
        return 2;
    }
    request.database = without_end_slashes(request.database);

    // Installed before the walk, so that a stop asked for during it is seen by the check that
    // follows, when nothing has been written yet.
    install_stop_handlers();
    auto start = std::chrono::steady_clock::now();
    ArchiveWalk walk = walk_archive(request.archive);
    if (stop_asked()) end_by_stop_signal();
    for (const std::string& error : walk.errors)
        std::fprintf(stderr, "%s: %s\n", PROGRAM, error.c_str());
    // The sizes from the walk give the bar its total, so it moves by bytes and not by files of
    // unequal length.
    uint64_t bytes = 0;
    for (const ArchiveFile& file : walk.files)
        bytes += file.state.size;
    IndexProgress progress =
        start_index_progress(!quiet && isatty(STDERR_FILENO), walk.files.size(), bytes);
    // A missing or empty folder can be replaced whole by a rename; one that holds anything must go
    // through the update.
    IndexOutcome outcome = first_build(request.database)
                               ? build_index_in_shards(request, walk, &progress)
                               : update_index(request, walk, &progress);
    // Cleared before any message below, which would otherwise be printed after the bar on the same
    // line.
    clear_index_progress(&progress);
    if (outcome.stopped) end_by_stop_signal();
    // These errors start with paths relative to the archive, so its folder is put in front.
    for (const std::string& error : outcome.file_errors)
        std::fprintf(stderr, "%s: %s/%s\n", PROGRAM, request.archive.c_str(), error.c_str());
    if (!outcome.error.empty()) {
        std::fprintf(stderr, "%s: %s: %s\n", PROGRAM, request.database.c_str(),
                     outcome.error.c_str());
        return 2;
    }
    // Counted from before the walk, so the time covers the walk and the writing of the database as
    // well as the reading.
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!quiet) print_summary(request, outcome, seconds);
    // As the scan: a file or folder that could not be read is an error, though the rest were
    // indexed.
    return outcome.file_errors.empty() && walk.errors.empty() ? 0 : 2;
}
