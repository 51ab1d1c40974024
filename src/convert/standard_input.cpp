// Standard input as the loader reads it: the file it was redirected from, or a copy of what a
// pipe brings.
#include "convert/standard_input.h"

#include "convert/quoted_name.h"
#include "convert/temporary_files.h"
#include "convert/write_all.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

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
    char buffer[65536];
    for (;;) {
        ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got == 0) break;
        if (got < 0 ||
            write_all(descriptor, buffer, static_cast<size_t>(got)) != static_cast<size_t>(got)) {
            *error = std::string("standard input: ") + std::strerror(errno ? errno : EIO);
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

std::string standard_input_path(TemporaryRecord** record, std::string* error) {
    struct stat info;
    *record = nullptr;
    if (fstat(STDIN_FILENO, &info) == 0 && S_ISREG(info.st_mode) && access("/dev/stdin", R_OK) == 0)
        return "/dev/stdin";
    return spool_standard_input(record, error);
}
