// The index tests' runs of the command, and their archive.
#include "search/index_support.h"

#include <xapian.h>

#include <cstdio>
#include <filesystem>

// A failed cd ends the && chain, and the braces keep a command with ; or || in it behind that
// check. Folder and program stand in single quotes, so neither may contain one. A relative path in
// PISAREL_SEARCH is resolved from folder, after the cd.
SearchRun run_shell(const std::string& folder, const std::string& command) {
    const char* program = std::getenv("PISAREL_SEARCH");
    return run_command("cd '" + folder + "' && search='" + (program ? program : "pisarel-search") +
                       "' && { " + command + "; }");
}

SearchRun run_search(const std::string& folder, const std::string& arguments,
                     const std::string& environment) {
    // Assignments ahead of a command reach that command alone; the quotes round $search keep a
    // program path with spaces one word.
    return run_shell(folder, environment + " \"$search\" " + arguments);
}

std::set<std::string> found_files(const std::string& json_lines) {
    std::set<std::string> files;
    const std::string key = "{\"path\":\"";
    for (size_t at = 0; (at = json_lines.find(key, at)) != std::string::npos;) {
        at += key.size();
        std::string path = json_lines.substr(at, json_lines.find('"', at) - at);
        size_t last = path.rfind('/');
        // The test for 0 keeps last - 1 from wrapping round. In /tmp/x/archive/a.psr, last is 14
        // and before is 6, so archive/a.psr is kept.
        size_t before = last == std::string::npos || last == 0 ? 0 : path.rfind('/', last - 1);
        files.insert(path.substr(before == std::string::npos ? 0 : before + 1));
    }
    return files;
}

unsigned document_count(const std::string& database) {
    return Xapian::Database(database).get_doccount();
}

void IndexedArchive::SetUp() {
    std::filesystem::create_directories(archive());
}

void IndexedArchive::write_document(const std::string& name, const std::string& bytes) const {
    std::filesystem::path path = archive() + "/" + name;
    std::filesystem::create_directories(path.parent_path());
    ASSERT_TRUE(write_file(path.string(), bytes));
}

SearchRun IndexedArchive::index(const std::string& options, const std::string& environment) const {
    return run_search(folder.path, "index archive --db db " + options, environment);
}

std::set<std::string> IndexedArchive::query(const std::string& query,
                                            const std::string& options) const {
    // The -- lets a query begin with a dash, and the single quotes bring its * and double quotes
    // to the program untouched.
    SearchRun run =
        run_search(folder.path, "query --db db --json -n 100 " + options + " -- '" + query + "'");
    EXPECT_TRUE(run.status == 0 || run.status == 1) << query << ": " << run.err;
    return found_files(run.out);
}
