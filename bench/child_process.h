// Running another program as a child process: its standard output, its wall time and its peak
// resident memory.
#pragma once

#include <string>
#include <vector>

struct ChildResult {
    bool started;
    int exit_status; // -1 when it did not exit normally
    std::string output;
    double seconds;                // from the spawn to the child's exit, output read included
    long long peak_resident_bytes; // the child's own (not its children's) most resident memory
};

// Runs arguments[0] (looked up in PATH) with the extra environment entries ("NAME=value") added
// to this process's own.
ChildResult run_child(const std::vector<std::string>& arguments,
                      const std::vector<std::string>& extra_environment);
