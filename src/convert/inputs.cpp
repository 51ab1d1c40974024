// The inputs: the walk of the folders for the document types, the output names, and the
// rules no job may break.
#include "convert/inputs.h"

#include "convert/output_files.h"

#include <algorithm>
#include <strings.h>
#include <sys/stat.h>
#include <utility>

namespace fs = std::filesystem;

const char* const DOCUMENT_EXTENSIONS[] = {".psr", ".txt"};
const size_t DOCUMENT_EXTENSION_COUNT = sizeof DOCUMENT_EXTENSIONS / sizeof DOCUMENT_EXTENSIONS[0];

namespace {

bool offered_type(const fs::path& path) {
    std::string extension = path.extension().string();
    for (const char* offered : DOCUMENT_EXTENSIONS)
        if (strcasecmp(extension.c_str(), offered) == 0) return true;
    return false;
}

// b first: it is an output, which mostly does not exist yet.
bool same_file(const std::string& a, const std::string& b) {
    struct stat x, y;
    return stat(b.c_str(), &y) == 0 && stat(a.c_str(), &x) == 0 && x.st_dev == y.st_dev &&
           x.st_ino == y.st_ino;
}

bool is_folder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The files of the offered types under folder, sorted by name, their outputs at the same
// places under the output folder.
void walk_folder(const std::string& folder, const char* extension, const fs::path& out_root,
                 std::vector<ConvertJob>& jobs) {
    std::error_code code;
    fs::recursive_directory_iterator walk(folder, code), end;
    if (code) {
        jobs.push_back({folder, "", folder + ": " + code.message(), 0});
        return;
    }
    std::vector<ConvertJob> found;
    for (; walk != end; walk.increment(code)) {
        if (code) {
            found.push_back(
                {walk->path().string(), "", walk->path().string() + ": " + code.message(), 0});
            break;
        }
        const fs::path& path = walk->path();
        // An earlier run's outputs inside the folder are not inputs.
        if (walk->is_directory(code) && !out_root.empty() && fs::equivalent(path, out_root, code)) {
            walk.disable_recursion_pending();
            continue;
        }
        if (walk->is_directory(code) || !offered_type(path)) continue;
        fs::path relative = path.lexically_relative(folder);
        fs::path output = out_root / relative;
        output.replace_extension(extension);
        uint64_t bytes = walk->is_regular_file(code) ? walk->file_size(code) : 0;
        found.push_back({path.string(), output.string(), "", bytes});
    }
    std::sort(found.begin(), found.end(),
              [](const ConvertJob& a, const ConvertJob& b) { return a.input < b.input; });
    jobs.insert(jobs.end(), found.begin(), found.end());
}

// The jobs of one input: a file, or with recursive a folder walked for the offered types.
void add_input(const ConvertRequest& request, const std::string& input, const OutputPlan& plan,
               std::vector<ConvertJob>& jobs) {
    const char* extension = request.format->extension;
    if (is_folder(input)) {
        if (request.recursive)
            walk_folder(input, extension, plan.root, jobs);
        else
            jobs.push_back({input, "", input + ": is a folder (-r converts the files in it)", 0});
        return;
    }
    std::string output = plan.file;
    if (output.empty()) {
        fs::path name = fs::path(input).filename();
        name.replace_extension(extension);
        output = (plan.root / name).string();
    }
    struct stat info;
    uint64_t bytes = stat(input.c_str(), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
    jobs.push_back({input, output, "", bytes});
}

// The rules no job may break: one output written twice, an output that is its own input, an
// output next to its input without being told so.
void check_outputs(const ConvertRequest& request, std::vector<ConvertJob>& jobs) {
    // fs::absolute asks for the working folder each time: a batch of thousands asks once.
    std::error_code code;
    const fs::path cwd = fs::current_path(code);
    auto absolute = [&](const std::string& path) {
        fs::path p(path);
        return p.is_absolute() || code ? p : cwd / p;
    };
    std::vector<std::pair<std::string, size_t>> names;
    for (size_t i = 0; i < jobs.size(); ++i)
        if (jobs[i].error.empty() && jobs[i].output != "-")
            names.push_back({absolute(jobs[i].output).lexically_normal().string(), i});
    std::sort(names.begin(), names.end());
    for (size_t k = 1; k < names.size(); ++k)
        if (names[k].first == names[k - 1].first) {
            ConvertJob& job = jobs[names[k].second];
            job.error = job.input + ": its output " + job.output + " is also the output of " +
                        jobs[names[k - 1].second].input;
        }
    for (ConvertJob& job : jobs) {
        if (!job.error.empty() || job.output == "-") continue;
        std::string first = first_output_path(job, *request.format);
        if (same_file(job.input, first)) {
            job.error = job.input + ": the output would overwrite the input";
            continue;
        }
        if (!request.output.empty()) continue;
        std::error_code same_code;
        fs::path input_folder = absolute(job.input).parent_path();
        fs::path output_folder = absolute(first).parent_path();
        if (fs::equivalent(input_folder, output_folder, same_code))
            job.error = job.input + ": the output would go next to it; name the output with -o";
    }
}

} // namespace

std::string document_patterns(const char* conjunction) {
    std::string patterns;
    for (size_t i = 0; i < DOCUMENT_EXTENSION_COUNT; ++i) {
        bool last = i + 1 == DOCUMENT_EXTENSION_COUNT;
        if (i > 0) patterns += last ? std::string(" ") + conjunction + " " : std::string(", ");
        patterns += std::string("*") + DOCUMENT_EXTENSIONS[i];
    }
    return patterns;
}

std::string first_output_path(const ConvertJob& job, const OutputFormat& format) {
    return format.file_per_page ? page_path(job.output, 0) : job.output;
}

std::string plan_outputs(const ConvertRequest& request, OutputPlan* plan) {
    const std::string& output = request.output;
    bool many = request.inputs.size() > 1;
    for (const std::string& input : request.inputs)
        if (is_folder(input)) many = true;
    if (output == "-" && (many || !request.format->to_stdout))
        return request.format->to_stdout ? "-o - takes one input file"
                                         : std::string("--to ") + request.format->name +
                                               " writes files: -o names a folder";
    plan->root = ".";
    plan->file.clear();
    if (output.empty()) return "";
    bool folder = is_folder(output) || output.back() == '/';
    if (!many && !folder) {
        plan->file = output;
        return "";
    }
    struct stat info;
    if (stat(output.c_str(), &info) == 0 && !S_ISDIR(info.st_mode))
        return output + ": not a folder, and there are several inputs";
    plan->root = output;
    return "";
}

std::vector<ConvertJob> find_jobs(const ConvertRequest& request, const OutputPlan& plan) {
    std::vector<ConvertJob> jobs;
    for (const std::string& input : request.inputs)
        add_input(request, input, plan, jobs);
    check_outputs(request, jobs);
    return jobs;
}
