// An index run: the archive's files against what the database holds, the new and changed files
// read and cut on every CPU, and the database brought up to date in one step, so that a run
// stopped or failed half way leaves it as it was.
#pragma once

#include "search_command/index_archive.h"
#include "search_command/index_progress.h"

#include <cstdint>
#include <string>
#include <vector>

struct IndexRequest {
    std::string archive;  // the folder, as an absolute path
    std::string database; // the database's folder
    unsigned jobs;        // threads reading and cutting (and, for a first build, writing)
};

struct IndexOutcome {
    size_t added;
    size_t changed;
    size_t removed;
    size_t unchanged;
    uint64_t bytes_read;
    std::vector<std::string> file_errors; // "path: reason", each file that could not be read
    std::string error;                    // the database could not be made or updated
    bool stopped;                         // a stop was asked for; nothing was changed
};

// Whether the database's folder holds nothing yet: a first build, made in shards beside it.
bool first_build(const std::string& database);

// The first build: each of the request's threads reads, cuts and writes a shard of its own in a
// folder beside the database's, and the shards are then compacted into the database, which
// appears whole at the end, or not at all.
IndexOutcome build_index_in_shards(const IndexRequest& request, const ArchiveWalk& walk,
                                   IndexProgress* progress);

// A later run: the files that are new or whose size or time changed are read and cut by the
// request's threads and written by one writer, the files gone are removed, all in one
// transaction. What the index has of the files and folders the walk could not see is kept.
IndexOutcome update_index(const IndexRequest& request, const ArchiveWalk& walk,
                          IndexProgress* progress);
