/*
 * Runs a shell command with empty standard input, collecting its output through a pipe and its
 * errors through a temporary file.
 */
#include "support/run_command.h"

#include "support/test_files.h"

#include <cstdio>
#include <sys/wait.h>

CommandResult run_command(const std::string& command) {
    TempFolder folder;
    std::string err_path = folder / "stderr";
    std::string line = "( " + command + " ) </dev/null 2>" + err_path;
    CommandResult result{-1, "", ""};
    FILE* pipe = popen(line.c_str(), "r");
    if (!pipe) return result;
    char buffer[65536];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        result.out.append(buffer, got);
    int status = pclose(pipe);
    // A command ended by a signal reports 128 plus its number, as shells do: signal 9 gives 137.
    result.status = WIFEXITED(status)     ? WEXITSTATUS(status)
                    : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                          : -1;
    result.err = read_file(err_path);
    return result;
}
