// posix_spawn with a pipe for the child's standard output.
#include "child_process.h"

#include <chrono>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Spawns a program with its standard output on a pipe, collects that output until end of file,
// then reaps the child for its exit status and peak memory. The order matters: a child blocked on
// a full pipe would never exit if it were waited for first.
extern char** environ;

ChildResult run_child(const std::vector<std::string>& arguments,
                      const std::vector<std::string>& extra_environment) {
    ChildResult result{false, -1, {}, 0.0, -1};
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The extra entries go first, so a lookup scanning from the front meets them before an
    // inherited entry of the same name.
    std::vector<char*> envp;
    for (const std::string& e : extra_environment)
        envp.push_back(const_cast<char*>(e.c_str()));
    for (char** e = environ; *e; ++e)
        envp.push_back(*e);
    envp.push_back(nullptr);

    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[1]);

    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // While the parent holds this write end, read never reports end of file and the loop below
    // would hang.
    close(pipe_ends[1]);
    if (spawned != 0) {
        close(pipe_ends[0]);
        return result;
    }
    result.started = true;
    char buffer[4096];
    for (;;) {
        ssize_t got = read(pipe_ends[0], buffer, sizeof buffer);
        if (got <= 0) break;
        result.output.append(buffer, static_cast<size_t>(got));
    }
    close(pipe_ends[0]);
    int status = 0;
    struct rusage usage {};
    // Linux gives ru_maxrss in kilobytes: 2048 becomes 2097152 bytes.
    if (wait4(pid, &status, 0, &usage) == pid)
        result.peak_resident_bytes = usage.ru_maxrss * 1024LL;
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A child ended by a signal keeps the initial -1.
    if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
    return result;
}
