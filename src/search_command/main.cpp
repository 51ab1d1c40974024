// pisarel-search: a scan of documents by default, or the subcommand its first word names.
#include "search_command/subcommands.h"

#include <cstring>

int main(int argc, char** argv) {
    // A pattern that reads "index" or "query" is given with -e, or after "--".
    if (argc >= 2 && std::strcmp(argv[1], "index") == 0) return run_index(argc - 1, argv + 1);
    if (argc >= 2 && std::strcmp(argv[1], "query") == 0) return run_query(argc - 1, argv + 1);
    return run_scan(argc, argv);
}
