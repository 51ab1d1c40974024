// pisarel-search query --db DB QUERY: the command line, the search and the printing.
#include "search_command/index_terms.h"
#include "search_command/query_databases.h"
#include "search_command/query_output.h"
#include "search_command/query_terms.h"
#include "search_command/subcommands.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <unistd.h>

namespace {

constexpr const char* PROGRAM = "pisarel-search";

int query_usage_error(const std::string& message) {
    std::fprintf(stderr, "%s query: %s\nTry '%s query --help' for more information.\n", PROGRAM,
                 message.c_str(), PROGRAM);
    return 2;
}

// A prefix* stands for at most this many terms, the most frequent that start so: enough for
// every form of a word, and a query of one letter and a star stays quick.
constexpr Xapian::termcount MOST_WILDCARD_TERMS = 256;

struct QueryRequest {
    std::vector<std::string> databases;
    std::vector<std::string> words;
    size_t results = 10;
    size_t lines = 3;
    bool json = false;
    std::string colour = "auto";
};

} // namespace

// Returns 0 when at least one file was printed, 1 when none was, and 2 for a bad command line or
// query, or a database that fails.
int run_query(int argc, char** argv) {
    CLI::App app{"Searches the index made by pisarel-search index for QUERY (Xapian's query "
                 "syntax: words, \"a phrase\", AND, OR, NOT, prefix*), and prints the best "
                 "files with their best lines, best first.",
                 std::string(PROGRAM) + " query"};
    QueryRequest request;
    app.add_option("QUERY", request.words, "the query; its words are joined by spaces")->required();
    // Each --db takes one value only, so in "--db DB some words" the words are left for QUERY.
    app.add_option("--db", request.databases,
                   "a database: a folder, tcp://HOST:PORT (xapian-tcpsrv) or "
                   "ssh://[USER@]HOST/PATH (xapian-progsrv); repeated, all are searched as one")
        ->required()
        ->allow_extra_args(false);
    app.add_option("-n,--results", request.results, "how many files (default 10)")
        ->check(CLI::Range(1, 1000000));
    app.add_option("--lines", request.lines, "lines shown for each file (default 3)")
        ->check(CLI::Range(0, 1000000));
    app.add_flag("--json", request.json, "one JSON object a file");
    app.add_option("--color", request.colour, "colour the matches: auto, always or never")
        ->check(CLI::IsMember({"auto", "always", "never"}));
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 throws for --help too, with exit code 0; app.exit prints the help then, and real
        // mistakes go to the usage error.
        return e.get_exit_code() == 0 ? app.exit(e) : query_usage_error(e.what());
    }
    std::string text;
    for (const std::string& word : request.words)
        text += (text.empty() ? "" : " ") + word;

    SearchDatabases databases;
    std::string error;
    if (!open_search_databases(request.databases, &databases, &error)) {
        std::fprintf(stderr, "%s: %s\n", PROGRAM, error.c_str());
        return 2;
    }
    bool colour = request.colour == "always" || (request.colour == "auto" && isatty(STDOUT_FILENO));
    size_t found = 0;
    try {
        Xapian::QueryParser parser = index_query_parser(databases.all);
        // Past the limit the rarer terms are dropped; Xapian's default limit type would throw
        // instead.
        parser.set_max_expansion(MOST_WILDCARD_TERMS, Xapian::Query::WILDCARD_LIMIT_MOST_FREQUENT);
        Xapian::Query query;
        // Caught here, inside the outer try, because QueryParserError is a Xapian::Error as well
        // and would otherwise be reported as a failing database, without the query's text.
        try {
            // FLAG_DEFAULT covers phrases, AND/OR/NOT and +/-, but not prefix* nor a query that is
            // only "NOT word", so both are added.
            query = parser.parse_query(text, Xapian::QueryParser::FLAG_DEFAULT |
                                                 Xapian::QueryParser::FLAG_WILDCARD |
                                                 Xapian::QueryParser::FLAG_PURE_NOT);
        } catch (const Xapian::QueryParserError& e) {
            return query_usage_error(text + ": " + e.get_msg());
        }
        QueryTerms terms = query_terms(query);
        Xapian::Enquire enquire(databases.all);
        enquire.set_query(query);
        Xapian::MSet results = enquire.get_mset(0, static_cast<Xapian::doccount>(request.results));
        for (auto item = results.begin(); item != results.end(); ++item) {
            FileRecord record;
            // Skipped before found is raised, so the printed ranks have no gaps, though fewer
            // files than asked for may appear.
            if (!decode_file_record(item.get_document().get_data(), &record)) continue;
            FoundFile file;
            // Document ids are interleaved among the databases: with two of them, id 4 gives (4 -
            // 1) % 2 = 1, the second one's archive folder. This relies on archives and
            // databases.all being filled in the same order.
            const std::string& archive = databases.archives[shard_of(databases, *item)];
            file.path = archive.empty() ? record.path : archive + "/" + record.path;
            file.rank = ++found;
            file.percent = item.get_percent();
            // The query's terms are narrowed to those of this document before its lines are looked
            // for.
            file.lines = find_match_lines(databases.all, *item, record,
                                          document_terms(databases.all, *item, terms), file.path,
                                          request.lines);
            // Goes to stderr, so that stdout holds nothing but results.
            if (!file.lines.have_text && !file.lines.problem.empty() && !request.json)
                std::fprintf(stderr, "%s: %s: %s\n", PROGRAM, file.path.c_str(),
                             file.lines.problem.c_str());
            if (request.json)
                print_found_file_json(stdout, file);
            else
                print_found_file(stdout, file, colour);
        }
    } catch (const Xapian::Error& e) {
        // A failure part way through leaves the files already printed on stdout, and the exit
        // status is still 2.
        std::fprintf(stderr, "%s: %s\n", PROGRAM, e.get_description().c_str());
        return 2;
    }
    return found ? 0 : 1;
}
