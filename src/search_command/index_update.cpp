// A later run: what changed since the last, worked out from the files' terms and states in the
// database; readers on every CPU and the one writer, which is this thread, in one transaction.
#include "search_command/index_build.h"

#include "search_command/index_record.h"
#include "search_command/index_stop.h"
#include "search_command/index_terms.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace {

// What a run does to the database.
struct IndexPlan {
    std::vector<const ArchiveFile*> to_read; // new or changed
    std::vector<bool> is_new;                // for each of to_read
    std::vector<std::string> to_remove;      // the terms of files gone
    size_t unchanged;
};

IndexPlan plan_update(const Xapian::Database& db, const ArchiveWalk& walk) {
    std::unordered_map<Xapian::docid, FileState> states;
    for (auto value = db.valuestream_begin(FILE_STATE_SLOT);
         value != db.valuestream_end(FILE_STATE_SLOT); ++value) {
        FileState state{};
        if (decode_file_state(*value, &state)) states.emplace(value.get_docid(), state);
    }
    std::unordered_map<std::string, FileState> indexed;
    for (auto term = db.allterms_begin(FILE_TERM_PREFIX); term != db.allterms_end(FILE_TERM_PREFIX);
         ++term) {
        auto posting = db.postlist_begin(*term);
        if (posting == db.postlist_end(*term)) continue;
        auto state = states.find(*posting);
        // A file without a state it can be compared by is read again.
        indexed.emplace(*term, state != states.end() ? state->second : FileState{~0ull, -1});
    }
    IndexPlan plan{{}, {}, {}, 0};
    for (const ArchiveFile& file : walk.files) {
        auto found = indexed.find(file_term(file.path));
        if (found == indexed.end()) {
            plan.to_read.push_back(&file);
            plan.is_new.push_back(true);
            continue;
        }
        if (found->second.size == file.state.size && found->second.mtime_ns == file.state.mtime_ns)
            ++plan.unchanged;
        else {
            plan.to_read.push_back(&file);
            plan.is_new.push_back(false);
        }
        indexed.erase(found);
    }
    for (const auto& gone : indexed)
        if (!unseen_in_walk(walk, gone.first.substr(1))) plan.to_remove.push_back(gone.first);
    return plan;
}

// A file the readers are done with, for the writer.
struct CutResult {
    size_t index; // in the plan's to_read
    bool read;
    Xapian::Document document;
    std::string error;
    uint64_t bytes;
};

// The readers' results, a few per reader at most, so that memory stays small however far the
// readers run ahead.
struct CutQueue {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<CutResult> results;
    size_t room;
    bool closed; // the writer wants no more
};

void put_result(CutQueue& queue, CutResult result) {
    std::unique_lock<std::mutex> hold(queue.lock);
    queue.changed.wait(hold, [&] { return queue.closed || queue.results.size() < queue.room; });
    if (queue.closed) return;
    queue.results.push_back(std::move(result));
    queue.changed.notify_all();
}

bool take_result(CutQueue& queue, CutResult* result) {
    std::unique_lock<std::mutex> hold(queue.lock);
    // Woken now and then to see whether a stop was asked for.
    while (queue.results.empty())
        if (queue.changed.wait_for(hold, std::chrono::milliseconds(100)) ==
                std::cv_status::timeout &&
            stop_asked())
            return false;
    *result = std::move(queue.results.front());
    queue.results.pop_front();
    queue.changed.notify_all();
    return true;
}

void close_queue(CutQueue& queue) {
    std::lock_guard<std::mutex> hold(queue.lock);
    queue.closed = true;
    queue.changed.notify_all();
}

void read_files(const IndexRequest& request, const IndexPlan& plan, std::atomic<size_t>& next,
                CutQueue& queue) {
    TermCutter cutter;
    start_term_cutter(&cutter);
    for (size_t index; (index = next++) < plan.to_read.size();) {
        if (stop_asked()) return;
        {
            std::lock_guard<std::mutex> hold(queue.lock);
            if (queue.closed) return;
        }
        CutResult result{index, false, {}, {}, 0};
        try {
            result.read = cut_archive_file(&cutter, request.archive, plan.to_read[index]->path,
                                           &result.document, &result.error, &result.bytes);
        } catch (const Xapian::Error& error) {
            result.error = error.get_description();
        } catch (const std::bad_alloc&) {
            result.error = "out of memory";
        }
        put_result(queue, std::move(result));
    }
}

// Writes the plan into db within its transaction; false when a stop was asked for.
bool write_plan(Xapian::WritableDatabase& db, const IndexRequest& request, const IndexPlan& plan,
                IndexProgress* progress, IndexOutcome* outcome) {
    for (const std::string& term : plan.to_remove)
        db.delete_document(term);
    outcome->removed = plan.to_remove.size();
    CutQueue queue;
    queue.room = 4 * request.jobs;
    queue.closed = false;
    std::atomic<size_t> next{0};
    std::vector<std::thread> readers;
    for (unsigned k = 0; k < request.jobs && k < plan.to_read.size(); ++k)
        readers.emplace_back([&] { read_files(request, plan, next, queue); });
    bool whole = true;
    size_t written = 0;
    CutResult result;
    while (written < plan.to_read.size()) {
        if (stop_asked() || !take_result(queue, &result)) {
            whole = false;
            break;
        }
        const ArchiveFile& file = *plan.to_read[result.index];
        std::string term = file_term(file.path);
        if (result.read) {
            db.replace_document(term, result.document);
            ++(plan.is_new[result.index] ? outcome->added : outcome->changed);
        } else {
            // Its old terms would no longer be the file's: it goes, and the next run, finding
            // it missing, tries it again.
            db.delete_document(term);
            outcome->file_errors.push_back(file.path + ": " + result.error);
        }
        outcome->bytes_read += result.bytes;
        ++written;
        draw_index_progress(progress, written, outcome->bytes_read, false);
        test_stop_after_file(static_cast<long>(written));
    }
    close_queue(queue);
    for (std::thread& reader : readers)
        reader.join();
    return whole && !stop_asked();
}

} // namespace

IndexOutcome update_index(const IndexRequest& request, const ArchiveWalk& walk,
                          IndexProgress* progress) {
    IndexOutcome outcome{};
    try {
        Xapian::WritableDatabase db(request.database, Xapian::DB_CREATE_OR_OPEN);
        std::string layout = db.get_metadata(LAYOUT_KEY);
        if (db.get_doccount() != 0 && layout != LAYOUT) {
            outcome.error = "not an index made by pisarel-search";
            return outcome;
        }
        IndexPlan plan = plan_update(db, walk);
        outcome.unchanged = plan.unchanged;
        uint64_t bytes = 0;
        for (const ArchiveFile* file : plan.to_read)
            bytes += file->state.size;
        *progress = start_index_progress(progress->shown, plan.to_read.size(), bytes);
        db.begin_transaction();
        if (!write_plan(db, request, plan, progress, &outcome)) {
            db.cancel_transaction();
            outcome.stopped = true;
            return outcome;
        }
        db.set_metadata(ARCHIVE_KEY, request.archive);
        db.set_metadata(LAYOUT_KEY, LAYOUT);
        show_index_step(progress, "writing the index");
        db.commit_transaction();
    } catch (const Xapian::Error& error) {
        // The transaction, if one was begun, goes with the database object unfinished.
        outcome.error = error.get_description();
    }
    return outcome;
}
