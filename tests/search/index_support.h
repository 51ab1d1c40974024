// What the index's tests share: pisarel-search run as a person runs it, and an archive of small
// documents written in CP866.
#pragma once

#include "support/run_command.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using SearchRun = CommandResult;

// A shell command line run in folder; $search in it is pisarel-search.
SearchRun run_shell(const std::string& folder, const std::string& command);

// pisarel-search (PISAREL_SEARCH) with arguments (shell words) run in folder, with environment
// (shell assignments) before it.
SearchRun run_search(const std::string& folder, const std::string& arguments,
                     const std::string& environment = "");

// The paths of the files a query's JSON lines name, each as its last two parts
// ("archive/a.psr"), sorted.
std::set<std::string> found_files(const std::string& json_lines);

// How many documents the database holds.
unsigned document_count(const std::string& database);

// An archive of a few documents in folder/archive, indexed into folder/db by index().
class IndexedArchive : public ::testing::Test {
  protected:
    TempFolder folder;
    std::string archive() const { return folder / "archive"; }
    std::string db() const { return folder / "db"; }
    void SetUp() override;
    // Writes a document of the archive (folders made as needed).
    void write_document(const std::string& name, const std::string& bytes) const;
    SearchRun index(const std::string& options = "", const std::string& environment = "") const;
    // The files that the query finds, as found_files gives them; none when it fails.
    std::set<std::string> query(const std::string& query, const std::string& options = "") const;
};
