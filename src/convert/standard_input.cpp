// Standard input as the loader reads it: the file it was redirected from, or a copy of what a
// pipe brings.
#include "convert/standard_input.h"

#include "convert/quoted_name.h"
#include "convert/temporary_files.h"
#include "convert/test_knobs.h"
#include "convert/write_all.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// 4 GiB, or bytes for a limit a test set.
std::string size_text(uint64_t bytes) {
    if (bytes % (uint64_t(1) << 30) == 0) return std::to_string(bytes >> 30) + " GiB";
    return std::to_string(bytes) + " bytes";
}

// Standard input, when it is not a regular file the loader can open, copied into a temporary
// file under TMPDIR, recorded in *record so that a signal removes it too; its path, or "" with
// the reason in *error.
std::string spool_standard_input(TemporaryRecord** record, std::string* error) {
    const char* folder = std::getenv("TMPDIR");
    std::string pattern =
        std::string(folder && *folder ? folder : "/tmp") + "/pisarel-stdin.XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int descriptor = mkstemp(name.data());
    if (descriptor < 0) {
        *error = "standard input: " + quoted_name(pattern) + ": " + std::strerror(errno);
        return "";
    }
    *record = record_temporary(name.data());
    const uint64_t limit = standard_input_copy_limit();
    char buffer[65536];
    for (uint64_t copied = 0;;) {
        ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got == 0) break;
        copied += got > 0 ? static_cast<uint64_t>(got) : 0;
        bool over = copied > limit;
        if (over || got < 0 ||
            write_all(descriptor, buffer, static_cast<size_t>(got)) != static_cast<size_t>(got)) {
            *error = over ? "standard input: a pipe that brings more than " + size_text(limit) +
                                ", the most its copy holds; give the file itself as the input"
                          : std::string("standard input: ") + std::strerror(errno ? errno : EIO);
            close(descriptor);
            unlink(name.data());
            forget_temporary(*record);
            *record = nullptr;
            return "";
        }
    }
    close(descriptor);
    return name.data();
}

} // namespace

uint64_t standard_input_copy_limit() {
    static const uint64_t limit = [] {
        const char* value = std::getenv("PISAREL_TEST_STDIN_COPY_LIMIT");
        return value && *value ? std::strtoull(value, nullptr, 10) : STDIN_COPY_LIMIT;
    }();
    return limit;
}

bool standard_input_is_file() {
    struct stat info;
    return fstat(STDIN_FILENO, &info) == 0 && S_ISREG(info.st_mode) &&
           access("/dev/stdin", R_OK) == 0;
}

std::string standard_input_path(TemporaryRecord** record, std::string* error) {
    *record = nullptr;
    if (standard_input_is_file()) return "/dev/stdin";
    return spool_standard_input(record, error);
}
