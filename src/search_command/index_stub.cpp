// The index and its queries, in a build without them.
#include "search_command/subcommands.h"

#include <cstdio>

namespace {

int not_built(const char* command) {
    std::fprintf(stderr, "pisarel-search: %s: not built\n", command);
    return 2;
}

} // namespace

int run_index(int, char**) {
    return not_built("index");
}

int run_query(int, char**) {
    return not_built("query");
}
