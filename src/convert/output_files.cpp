// Temporary output files and their final names.
#include "convert/output_files.h"

#include "convert/convert_format.h"
#include "convert/quoted_name.h"
#include "convert/temporary_files.h"
#include "convert/test_knobs.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string system_message(const std::string& path) {
    return quoted_name(path) + ": " + std::strerror(errno);
}

// Renames temporary over the final name, which still holds only a regular file or nothing.
bool replace_with(const std::string& temporary, const std::string& final_path, std::string* error) {
    if (!replaceable(final_path, error)) return false;
    if (std::rename(temporary.c_str(), final_path.c_str()) == 0) return true;
    *error = system_message(final_path);
    return false;
}

// Without force, link() refuses an existing name, so a file that appeared meanwhile is not
// replaced either.
bool commit_part(const OutputPart& part, bool force, std::string* error) {
    if (force) return replace_with(part.temporary, part.final_path, error);
    if (link(part.temporary.c_str(), part.final_path.c_str()) == 0) return true;
    *error = errno == EEXIST ? exists_message(part.final_path) : system_message(part.final_path);
    return false;
}

mode_t file_mode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Gives an unnamed part its final name. Without force linkat refuses an existing name, as link()
// does; with force the file is linked under a free temporary name and renamed over the old one,
// which so never goes missing.
bool name_unnamed(const OutputPart& part, bool force, std::string* error) {
    std::string self = unnamed_link_source(fileno(part.file));
    if (!force) {
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, part.final_path.c_str(), AT_SYMLINK_FOLLOW) ==
            0)
            return true;
        *error =
            errno == EEXIST ? exists_message(part.final_path) : system_message(part.final_path);
        return false;
    }
    fs::path final_path(part.final_path);
    std::string stem =
        (final_path.parent_path() / ("." + final_path.filename().string() + ".")).string() +
        std::to_string(getpid()) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temporary = stem + std::to_string(attempt);
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            if (errno == EEXIST) continue;
            break;
        }
        TemporaryRecord* record = record_temporary(temporary.c_str());
        bool replaced = replace_with(temporary, part.final_path, error);
        if (!replaced) unlink(temporary.c_str());
        forget_temporary(record);
        return replaced;
    }
    *error = system_message(part.final_path);
    return false;
}

} // namespace

// It is named later by linking its /proc/self/fd entry, so without /proc it is not made.
int open_unnamed(const std::string& folder) {
#if defined(O_TMPFILE)
    if (named_temporaries_only() || access("/proc/self/fd", X_OK) != 0) return -1;
    return open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
#else
    (void)folder;
    return -1;
#endif
}

std::string unnamed_link_source(int descriptor) {
    return "/proc/self/fd/" + std::to_string(descriptor);
}

bool make_folders(const std::string& folder, std::string* error) {
    if (folder.empty()) return true;
    std::error_code code;
    fs::create_directories(folder, code);
    if (code) *error = quoted_name(folder) + ": " + code.message();
    return !code;
}

std::string exists_message(const std::string& path) {
    return quoted_name(path) + ": exists (--force overwrites it)";
}

bool replaceable(const std::string& path, std::string* error) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return true;
    *error = quoted_name(path) + ": not a regular file (an output replaces only a regular file)";
    return false;
}

std::string page_path(const std::string& output, int32_t index) {
    fs::path path(output);
    char number[16];
    std::snprintf(number, sizeof number, "-%04d", static_cast<int>(index + 1));
    return (path.parent_path() / (path.stem().string() + number + path.extension().string()))
        .string();
}

std::string output_path(const OutputFiles& outputs, int32_t index) {
    return outputs.file_per_page ? page_path(outputs.output, index) : outputs.output;
}

bool named_temporaries_only() {
    static const bool only = [] {
        const char* value = std::getenv("PISAREL_TEST_NAMED_TEMPORARIES");
        return value && *value && std::strcmp(value, "0") != 0;
    }();
    return only;
}

bool path_taken(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

FILE* open_output(OutputFiles* outputs, int32_t index, std::string* error) {
    OutputPart part{output_path(*outputs, index), "", nullptr, false};
    if (part.final_path == "-") {
        part.file = stdout;
        outputs->parts.push_back(part);
        return stdout;
    }
    if (!replaceable(part.final_path, error)) return nullptr;
    if (!outputs->force && path_taken(part.final_path)) {
        *error = exists_message(part.final_path);
        return nullptr;
    }
    fs::path final_path(part.final_path);
    if (!make_folders(final_path.parent_path().string(), error)) return nullptr;
    // Beside the final file, so that taking the final name stays within one file system.
    std::string folder = final_path.parent_path().empty() ? "." : final_path.parent_path().string();
    int unnamed = open_unnamed(folder);
    if (unnamed >= 0) {
        part.unnamed = true;
        part.file = fdopen(unnamed, "wb");
        if (!part.file) {
            *error = system_message(part.final_path);
            close(unnamed);
            return nullptr;
        }
        outputs->parts.push_back(part);
        return part.file;
    }
    std::string pattern =
        (final_path.parent_path() / ("." + final_path.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int descriptor = mkstemp(name.data());
    if (descriptor < 0) {
        *error = system_message(part.final_path);
        return nullptr;
    }
    part.record = record_temporary(name.data());
    // mkstemp makes the file private; the output gets the mode any new file would.
    fchmod(descriptor, file_mode());
    part.temporary = name.data();
    part.file = fdopen(descriptor, "wb");
    if (!part.file) {
        *error = system_message(part.final_path);
        close(descriptor);
        unlink(part.temporary.c_str());
        forget_temporary(part.record);
        return nullptr;
    }
    outputs->parts.push_back(part);
    return part.file;
}

bool finish_outputs(OutputFiles* outputs, bool succeeded, std::string* error) {
    // An unnamed file must be named while it is open: its data goes to the file first, then it
    // is named, then closed. A named temporary is closed first and then renamed.
    auto fail = [&](const OutputPart& part) {
        if (succeeded) *error = system_message(part.final_path);
        succeeded = false;
    };
    for (OutputPart& part : outputs->parts) {
        if (!part.file) continue;
        if (part.temporary.empty()) {
            if (std::fflush(part.file) != 0) fail(part);
            if (part.unnamed) continue;
        } else if (std::fclose(part.file) != 0) {
            fail(part);
        }
        part.file = nullptr;
    }
    for (OutputPart& part : outputs->parts) {
        if (part.unnamed) {
            if (succeeded && !name_unnamed(part, outputs->force, error)) succeeded = false;
            if (std::fclose(part.file) != 0) fail(part);
            part.file = nullptr;
            continue;
        }
        if (part.temporary.empty()) continue;
        if (succeeded && !commit_part(part, outputs->force, error)) succeeded = false;
        unlink(part.temporary.c_str());
        forget_temporary(part.record);
        part.record = nullptr;
    }
    return succeeded;
}
