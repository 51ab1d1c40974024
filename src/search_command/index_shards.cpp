// The first build: shards side by side in a folder beside the database's, one writer each, then
// Xapian's compaction merges them into the database's folder, which is renamed into place.
#include "search_command/index_build.h"

#include "search_command/index_stop.h"
#include "search_command/index_terms.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// A shard is committed after this much text, so its writer's memory stays bounded.
constexpr uint64_t SHARD_COMMIT_BYTES = uint64_t(64) << 20;

struct ShardRun {
    const IndexRequest* request;
    const std::vector<ArchiveFile>* files;
    std::atomic<size_t> next{0};
    std::atomic<size_t> done{0};
    std::atomic<uint64_t> bytes{0};
    std::atomic<size_t> running{0};
    std::mutex lock; // over errors and failure
    std::vector<std::string> file_errors;
    std::string failure; // a shard's database failed
};

void set_index_metadata(Xapian::WritableDatabase& db, const std::string& archive) {
    db.set_metadata(ARCHIVE_KEY, archive);
    db.set_metadata(LAYOUT_KEY, LAYOUT);
}

void build_shard(ShardRun& run, const std::string& path) {
    try {
        Xapian::WritableDatabase shard(path, Xapian::DB_CREATE);
        set_index_metadata(shard, run.request->archive);
        TermCutter cutter;
        start_term_cutter(&cutter);
        Xapian::Document document;
        std::string error;
        uint64_t since_commit = 0;
        for (size_t index; (index = run.next++) < run.files->size();) {
            if (stop_asked()) break;
            const ArchiveFile& file = (*run.files)[index];
            uint64_t bytes = 0;
            if (cut_archive_file(&cutter, run.request->archive, file.path, &document, &error,
                                 &bytes)) {
                shard.add_document(document);
            } else {
                std::lock_guard<std::mutex> hold(run.lock);
                run.file_errors.push_back(file.path + ": " + error);
            }
            run.bytes += bytes;
            since_commit += bytes;
            if (since_commit >= SHARD_COMMIT_BYTES) {
                shard.commit();
                since_commit = 0;
            }
            test_stop_after_file(static_cast<long>(++run.done));
        }
        if (!stop_asked()) shard.commit();
    } catch (const Xapian::Error& error) {
        std::lock_guard<std::mutex> hold(run.lock);
        run.failure = error.get_description();
        // The other shards stop at their next file.
        run.next = run.files->size();
    } catch (const std::bad_alloc&) {
        std::lock_guard<std::mutex> hold(run.lock);
        run.failure = "out of memory";
        run.next = run.files->size();
    }
    --run.running;
}

// Removes path and everything under it, as far as it can.
void remove_tree(const std::string& path) {
    if (DIR* dir = opendir(path.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                continue;
            std::string inner = path + "/" + entry->d_name;
            struct stat status;
            if (lstat(inner.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
                remove_tree(inner);
            else
                unlink(inner.c_str());
        }
        closedir(dir);
    }
    rmdir(path.c_str());
}

// Makes the folders above path that are missing, as mkdir -p does (two runs making one at the
// same time both find it made).
void make_parent_folders(const std::string& path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0777);
}

// The folders that first builds of database killed before they could clean up left beside it:
// "DATABASE.building-PID" with no process PID.
void remove_abandoned_builds(const std::string& database) {
    size_t slash = database.rfind('/');
    std::string parent = slash == std::string::npos ? "." : database.substr(0, slash + 1);
    std::string stem =
        (slash == std::string::npos ? database : database.substr(slash + 1)) + ".building-";
    DIR* dir = opendir(parent.c_str());
    if (!dir) return;
    std::vector<std::string> abandoned;
    while (const dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name.compare(0, stem.size(), stem) != 0) continue;
        char* end = nullptr;
        long pid = std::strtol(name.c_str() + stem.size(), &end, 10);
        if (pid <= 0 || *end) continue;
        if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            abandoned.push_back(parent + (slash == std::string::npos ? "/" : "") + name);
    }
    closedir(dir);
    for (const std::string& path : abandoned)
        remove_tree(path);
}

// Compaction's report of each table, used to give it up when a stop is asked for.
struct StoppableCompactor : Xapian::Compactor {
    void set_status(const std::string&, const std::string&) override {
        if (stop_asked()) throw Xapian::DatabaseError("stopped");
    }
};

} // namespace

bool first_build(const std::string& database) {
    DIR* dir = opendir(database.c_str());
    if (!dir) return errno == ENOENT;
    bool empty = true;
    while (const dirent* entry = readdir(dir))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            empty = false;
    closedir(dir);
    return empty;
}

IndexOutcome build_index_in_shards(const IndexRequest& request, const ArchiveWalk& walk,
                                   IndexProgress* progress) {
    const std::vector<ArchiveFile>& files = walk.files;
    IndexOutcome outcome{};
    make_parent_folders(request.database);
    remove_abandoned_builds(request.database);
    std::string building = request.database + ".building-" + std::to_string(getpid());
    if (mkdir(building.c_str(), 0777) != 0) {
        outcome.error = building + ": " + std::strerror(errno);
        return outcome;
    }
    ShardRun run;
    run.request = &request;
    run.files = &files;
    size_t shards = std::max<size_t>(1, std::min<size_t>(request.jobs, files.size()));
    std::vector<std::thread> threads;
    std::vector<std::string> paths;
    run.running = shards;
    for (size_t k = 0; k < shards; ++k) {
        paths.push_back(building + "/shard-" + std::to_string(k));
        threads.emplace_back([&run, path = paths.back()] { build_shard(run, path); });
    }
    while (run.running > 0) {
        draw_index_progress(progress, run.done, run.bytes, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    for (std::thread& thread : threads)
        thread.join();
    draw_index_progress(progress, run.done, run.bytes, true);
    outcome.file_errors = run.file_errors;
    outcome.bytes_read = run.bytes;
    outcome.added = files.size() - run.file_errors.size();
    if (stop_asked() || !run.failure.empty()) {
        remove_tree(building);
        outcome.stopped = run.failure.empty();
        outcome.error = run.failure;
        return outcome;
    }
    std::string merged = building + "/merged";
    try {
        show_index_step(progress, "merging the shards");
        Xapian::Database all;
        for (const std::string& path : paths)
            all.add_database(Xapian::Database(path));
        StoppableCompactor compactor;
        all.compact(merged, Xapian::DBCOMPACT_MULTIPASS, 0, compactor);
    } catch (const Xapian::Error& error) {
        remove_tree(building);
        outcome.stopped = stop_asked();
        if (!outcome.stopped) outcome.error = error.get_description();
        return outcome;
    }
    // The database appears whole: a folder renamed over a missing or empty one.
    if (rename(merged.c_str(), request.database.c_str()) != 0) {
        outcome.error = request.database + ": " + std::strerror(errno);
        remove_tree(building);
        return outcome;
    }
    remove_tree(building);
    return outcome;
}
