// A shell command line run as a person runs it from a terminal: what it printed on each stream
// and how it ended. Not in the Windows build (its tests drive the window, not a shell).
#pragma once

#include <string>

struct CommandResult {
    int status; // the exit status; 128 + N for a process ended by signal N, as a shell says
    std::string out;
    std::string err;
};

// Runs a shell command line; its standard input is empty unless the line redirects it.
CommandResult run_command(const std::string& command);
