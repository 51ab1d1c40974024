// One job's conversion: the input checked, loaded and written by its format, and its output
// files given their names or removed.
#include "convert/convert_job.h"

#include "convert/output_files.h"
#include "render/cp866_unicode.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The UTF-8 of a file name, every byte that is not part of valid UTF-8 read as CP866 would
// be: names written on DOS often are.
std::string title_of(const std::string& input) {
    std::string name = std::filesystem::path(input).filename().string();
    std::string title;
    for (size_t i = 0; i < name.size();) {
        auto byte = [&](size_t k) { return static_cast<unsigned char>(name[k]); };
        unsigned char c = byte(i);
        size_t more = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        bool valid = c < 0x80 || (c >= 0xC2 && c <= 0xF4);
        for (size_t k = 1; valid && k <= more; ++k)
            valid = i + k < name.size() && (byte(i + k) & 0xC0) == 0x80;
        if (valid) {
            title.append(name, i, more + 1);
            i += more + 1;
            continue;
        }
        unsigned char bytes[3];
        title.append(reinterpret_cast<const char*>(bytes), utf8_encode(CP866_UNICODE[c], bytes));
        ++i;
    }
    return title;
}

} // namespace

std::string convert_job(const Batch& batch, const ConvertJob& job) {
    if (!job.error.empty()) return job.error;
    struct stat info;
    if (stat(job.input.c_str(), &info) != 0) return job.input + ": " + std::strerror(errno);
    if (!S_ISREG(info.st_mode)) return job.input + ": not a regular file";
    // The loader says only that a file did not open; opening it first gives the reason.
    int probe = open(job.input.c_str(), O_RDONLY);
    if (probe < 0) return job.input + ": " + std::strerror(errno);
    close(probe);
    if (!batch.force && job.output != "-" && path_taken(first_output_path(job, *batch.format)))
        return first_output_path(job, *batch.format) + ": exists (--force overwrites it)";

    LineList document{nullptr};
    OutputFiles outputs{job.output, batch.format->file_per_page, batch.force, {}};
    LoadResult loaded = LOAD_COMPLETE;
    ConvertSource source{job.input.c_str(), &document, &loaded, &batch.fonts, title_of(job.input)};
    std::string error = batch.format->convert(source, batch.options, &outputs);
    if (loaded == LOAD_NOT_OPENED)
        error = job.input + ": cannot be opened";
    else if (loaded == LOAD_OUT_OF_MEMORY)
        error = job.input + ": out of memory";
    else if (!error.empty() && error.find(": ") == std::string::npos)
        error = job.input + ": " + error;
    std::string finish_error;
    if (!finish_outputs(&outputs, error.empty(), &finish_error) && error.empty())
        error = finish_error;
    free_lines(&document);
    return error;
}
