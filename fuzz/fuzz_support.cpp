// Scratch files and checks for the fuzz targets.
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace {

// Keeps one list of the scratch paths this process has written, so a file rewritten for every
// input is still removed just once. write_fuzz_file adds a path on its first use, and the first
// path also registers the removal. fuzz_check ends a failed run with abort, which skips exit
// handlers, so the files then stay.
std::vector<std::string>& scratch_paths() {
    static std::vector<std::string> paths;
    return paths;
}

void remove_scratch_files() {
    for (const std::string& path : scratch_paths())
        std::remove(path.c_str());
}

} // namespace

std::string write_fuzz_file(const char* name, const uint8_t* data, size_t size) {
    const char* dir = std::getenv("TMPDIR");
    std::string path = std::string(dir && *dir ? dir : "/tmp") + "/pisarel_fuzz_" +
                       std::to_string(getpid()) + "_" + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    fuzz_check(file != nullptr, "cannot write the scratch file");
    if (size) fuzz_check(std::fwrite(data, 1, size, file) == size, "short write");
    std::fclose(file);

    // Gone when the run ends normally; after a crash libFuzzer has saved the input anyway.
    std::vector<std::string>& paths = scratch_paths();
    bool known = false;
    for (const std::string& p : paths)
        known = known || p == path;
    if (!known) {
        // scratch_paths() built its static list above, before this registration, so the handler
        // runs before the list is destroyed.
        if (paths.empty()) std::atexit(remove_scratch_files);
        paths.push_back(path);
    }
    return path;
}

void fuzz_check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}
