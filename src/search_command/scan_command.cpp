// The scan's command line.
#include "search_command/subcommands.h"

#include <cstdio>

int run_scan(int, char**) {
    std::fprintf(stderr, "pisarel-search: the scan: not built\n");
    return 2;
}
