// One job's conversion: the input checked, loaded and written by its format, and its output
// files given their names or removed.
#include "convert/convert_job.h"

#include "convert/convert_run.h"
#include "convert/output_files.h"
#include "convert/output_plan.h"
#include "convert/progress.h"
#include "convert/quoted_name.h"
#include "convert/standard_input.h"
#include "convert/temporary_files.h"
#include "render/cp866_unicode.h"
#include "document/document_loader.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The UTF-8 of a file name, every byte that is not part of valid UTF-8 read as CP866 would
// be: names written on DOS often are.
std::string title_of(const std::string& input) {
    std::string name = fs::path(input).filename().string();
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

// Why the input cannot be converted, or "". It is opened first, without waiting for a writer,
// and what was opened is checked: checking the name first and opening it after would let a
// FIFO put there in between block the worker for good.
std::string check_input(const std::string& input) {
    int descriptor = open(input.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return quoted_name(input) + ": " + std::strerror(errno);
    struct stat info;
    std::string error;
    if (fstat(descriptor, &info) != 0)
        error = quoted_name(input) + ": " + std::strerror(errno);
    else if (!S_ISREG(info.st_mode))
        error = quoted_name(input) + ": not a regular file";
    close(descriptor);
    return error;
}

JobResult job_failed(const std::string& error) {
    return JobResult{error, false, {}};
}

// The existing output's verdict: "" when the job goes on, *skip when it is skipped.
std::string check_existing_output(const ConvertRun& run, const ConvertJob& job, bool* skip) {
    *skip = false;
    if (job.output == "-") return "";
    std::string first = first_output_path(job, *run.request.format);
    // Checked before the existing file, which would be looked up through the link.
    std::string link = linked_folder(job.output_root, fs::path(first).parent_path().string());
    if (!link.empty()) return linked_folder_message(link);
    std::string error;
    if (!path_taken(first)) return "";
    if (!replaceable(first, &error)) return error;
    if (run.request.skip_existing)
        *skip = true;
    else if (!run.request.force)
        return exists_message(first);
    return "";
}

// Loads and writes the document at path: converted, or failed with the reason.
JobResult write_outputs(const ConvertRun& run, const ConvertJob& job, const std::string& path) {
    const OutputFormat& format = *run.request.format;
    // A pipe read as it comes cannot be looked at first.
    const TextKind kind =
        path == STREAMED_STANDARD_INPUT ? judge_text(nullptr, 0) : judge_file(path.c_str());
    LineList document{nullptr};
    OutputFiles outputs{job.output, format.file_per_page, {}, nullptr, job.output_root};
    ConvertSource source{path.c_str(), &document, &run.fonts, title_of(job.input)};
    FormatResult converted = format.convert(source, run.request.options, &outputs);
    JobResult result{failure_message(job.input, converted), false,
                     warning_messages(job.input, converted, kind),
                     dropped_total(converted.dropped) > 0, kind.not_text};
    Failure finished = finish_outputs(&outputs, result.error.empty(), run.request.force);
    if (result.error.empty())
        result.error = failure_message(job.input, FormatResult{LOAD_COMPLETE, finished, {}});
    free_lines(&document);
    return result;
}

} // namespace

JobResult convert_job(const ConvertRun& run, const ConvertJob& job) {
    if (!job.error.empty()) return job_failed(job.error);
    bool reads_standard_input = job.input == "-";
    if (!reads_standard_input) {
        std::string error = check_input(job.input);
        if (!error.empty()) return job_failed(error);
    }
    bool skip = false;
    std::string error = check_existing_output(run, job, &skip);
    if (!error.empty()) return job_failed(error);
    if (skip) return JobResult{"", true, {}};
    if (!reads_standard_input) return write_outputs(run, job, job.input);
    // A pipe is read as it comes by a format that streams it, and copied into a file for the
    // others, which need the document whole.
    if (run.request.format->streams_stdin && !standard_input_is_file())
        return write_outputs(run, job, STREAMED_STANDARD_INPUT);

    TemporaryRecord* spooled = nullptr;
    std::string path = standard_input_path(&spooled, &error);
    if (path.empty()) return job_failed(error);
    JobResult result = write_outputs(run, job, path);
    if (path != "/dev/stdin") unlink(path.c_str());
    forget_temporary(spooled);
    return result;
}
