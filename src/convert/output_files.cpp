// Temporary output files and their final names.
#include "convert/output_files.h"

#include "convert/convert_format.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string exists_message(const std::string& path) {
    return path + ": exists (--force overwrites it)";
}

// Without force, link() refuses an existing name, so a file that appeared meanwhile is not
// replaced either.
bool commit_part(const OutputPart& part, bool force, std::string* error) {
    if (force) {
        if (std::rename(part.temporary.c_str(), part.final_path.c_str()) == 0) return true;
    } else if (link(part.temporary.c_str(), part.final_path.c_str()) == 0) {
        return true;
    }
    *error = errno == EEXIST ? exists_message(part.final_path)
                             : part.final_path + ": " + std::strerror(errno);
    return false;
}

bool make_folders(const fs::path& folder, std::string* error) {
    if (folder.empty()) return true;
    std::error_code code;
    fs::create_directories(folder, code);
    if (code) *error = folder.string() + ": " + code.message();
    return !code;
}

mode_t file_mode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

} // namespace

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

bool path_taken(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

FILE* open_output(OutputFiles* outputs, int32_t index, std::string* error) {
    OutputPart part{output_path(*outputs, index), "", nullptr};
    if (part.final_path == "-") {
        part.file = stdout;
        outputs->parts.push_back(part);
        return stdout;
    }
    if (!outputs->force && path_taken(part.final_path)) {
        *error = exists_message(part.final_path);
        return nullptr;
    }
    fs::path final_path(part.final_path);
    if (!make_folders(final_path.parent_path(), error)) return nullptr;
    // Beside the final file, so that taking the final name stays within one file system.
    std::string pattern =
        (final_path.parent_path() / ("." + final_path.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int descriptor = mkstemp(name.data());
    if (descriptor < 0) {
        *error = part.final_path + ": " + std::strerror(errno);
        return nullptr;
    }
    // mkstemp makes the file private; the output gets the mode any new file would.
    fchmod(descriptor, file_mode());
    part.temporary = name.data();
    part.file = fdopen(descriptor, "wb");
    if (!part.file) {
        *error = part.final_path + ": " + std::strerror(errno);
        close(descriptor);
        unlink(part.temporary.c_str());
        return nullptr;
    }
    outputs->parts.push_back(part);
    return part.file;
}

bool finish_outputs(OutputFiles* outputs, bool succeeded, std::string* error) {
    for (OutputPart& part : outputs->parts) {
        if (!part.file) continue;
        bool closed =
            part.temporary.empty() ? std::fflush(part.file) == 0 : std::fclose(part.file) == 0;
        part.file = nullptr;
        if (!closed && succeeded) {
            *error = part.final_path + ": " + std::strerror(errno);
            succeeded = false;
        }
    }
    for (const OutputPart& part : outputs->parts) {
        if (part.temporary.empty()) continue;
        if (succeeded && !commit_part(part, outputs->force, error)) succeeded = false;
        unlink(part.temporary.c_str());
    }
    return succeeded;
}
