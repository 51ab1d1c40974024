// The inputs: the walk of the folders for the document types, the output names, and the
// rules no job may break.
#include "convert/inputs.h"

#include "convert/output_files.h"
#include "convert/quoted_name.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <strings.h>
#include <sys/stat.h>
#include <utility>

namespace fs = std::filesystem;

namespace {

bool offered_type(const fs::path& path) {
    std::string extension = path.extension().string();
    for (size_t i = 0; i < DOCUMENT_EXTENSION_COUNT; ++i)
        if (strcasecmp(extension.c_str(), DOCUMENT_EXTENSIONS[i]) == 0) return true;
    return false;
}

struct FileId {
    dev_t device;
    ino_t inode;
    bool operator<(const FileId& other) const {
        return device != other.device ? device < other.device : inode < other.inode;
    }
    bool operator==(const FileId& other) const {
        return device == other.device && inode == other.inode;
    }
};

bool file_id(const std::string& path, FileId* id) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return false;
    *id = FileId{info.st_dev, info.st_ino};
    return true;
}

bool is_folder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// What makes paths absolute and lexically normal: the working folder, asked for once rather
// than by fs::absolute for each of a batch's thousands of paths.
struct AbsolutePaths {
    fs::path cwd;
    bool known;
};

AbsolutePaths absolute_paths() {
    std::error_code code;
    AbsolutePaths paths{fs::current_path(code), false};
    paths.known = !code;
    return paths;
}

fs::path absolute(const AbsolutePaths& paths, const std::string& path) {
    fs::path p(path);
    return (p.is_absolute() || !paths.known ? p : paths.cwd / p).lexically_normal();
}

// Whether path is folder or lies below it (both absolute and normal).
bool is_within(const fs::path& path, const fs::path& folder) {
    auto p = path.begin(), f = folder.begin();
    for (; f != folder.end(); ++f, ++p) {
        if (f->empty() && std::next(f) == folder.end()) break; // a trailing separator
        if (p == path.end() || *p != *f) return false;
    }
    return true;
}

ConvertJob failed_job(const std::string& input, const std::string& error) {
    return ConvertJob{input, "", quoted_name(input) + ": " + error, 0};
}

// The files of the offered types under folder, sorted by name, their outputs at the same
// places under the output folder. A folder that cannot be read is reported with its path and
// the walk goes on with the others; folders reached by symbolic links are not entered, nor the
// output folder, which holds an earlier run's outputs.
void walk_folder(const std::string& folder, const char* extension, const fs::path& out_root,
                 std::vector<ConvertJob>& jobs) {
    FileId excluded{};
    bool exclude = !out_root.empty() && file_id(out_root.string(), &excluded);
    std::vector<ConvertJob> found;
    std::vector<fs::path> pending{fs::path(folder)};
    while (!pending.empty()) {
        fs::path current = pending.back();
        pending.pop_back();
        std::error_code code;
        fs::directory_iterator entries(current, code), end;
        if (code) {
            found.push_back(failed_job(current.string(), code.message()));
            continue;
        }
        for (; entries != end; entries.increment(code)) {
            const fs::directory_entry& entry = *entries;
            const fs::path& path = entry.path();
            std::error_code type_code;
            if (entry.is_directory(type_code) && !entry.is_symlink(type_code)) {
                FileId id;
                if (!(exclude && file_id(path.string(), &id) && id == excluded))
                    pending.push_back(path);
                continue;
            }
            if (entry.is_directory(type_code) || !offered_type(path)) continue;
            fs::path output = out_root / path.lexically_relative(folder);
            output.replace_extension(extension);
            uint64_t bytes = entry.is_regular_file(type_code) ? entry.file_size(type_code) : 0;
            found.push_back({path.string(), output.string(), "", bytes});
        }
        // A folder that fails while it is read is reported too; what it gave is kept.
        if (code) found.push_back(failed_job(current.string(), code.message()));
    }
    std::sort(found.begin(), found.end(),
              [](const ConvertJob& a, const ConvertJob& b) { return a.input < b.input; });
    jobs.insert(jobs.end(), found.begin(), found.end());
}

// The output of a file given by itself, or "" with the reason in *error: the one file -o
// names; with --base the input's path below it under the output folder; beside the input
// without -o; else in the output folder under the input's name.
std::string file_output(const ConvertRequest& request, const std::string& input,
                        const OutputPlan& plan, const AbsolutePaths& paths, std::string* error) {
    if (!plan.file.empty()) return plan.file;
    fs::path output;
    if (input == "-") {
        if (!request.output.empty()) {
            *error = "standard input: -o names a folder; name the output file or give -o -";
            return "";
        }
        return "-";
    }
    if (!request.base.empty()) {
        fs::path relative =
            absolute(paths, input).lexically_relative(absolute(paths, request.base));
        if (relative.empty() || *relative.begin() == "..") {
            *error = quoted_name(input) + ": not below --base " + quoted_name(request.base);
            return "";
        }
        output = plan.root / relative;
    } else if (request.output.empty()) {
        output = fs::path(input);
    } else {
        output = plan.root / fs::path(input).filename();
    }
    output.replace_extension(request.format->extension);
    return output.string();
}

// The jobs of one input: a file, or with recursive a folder walked for the offered types.
void add_input(const ConvertRequest& request, const std::string& input, const OutputPlan& plan,
               const AbsolutePaths& paths, std::vector<ConvertJob>& jobs) {
    if (input != "-" && is_folder(input)) {
        if (request.recursive)
            walk_folder(input, request.format->extension, plan.root, jobs);
        else
            jobs.push_back(failed_job(input, "is a folder (-r converts the files in it)"));
        return;
    }
    std::string error;
    std::string output = file_output(request, input, plan, paths, &error);
    struct stat info;
    uint64_t bytes =
        input != "-" && stat(input.c_str(), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
    jobs.push_back({input, output, error, bytes});
}

// Two jobs with one output: the later one fails.
void check_duplicate_outputs(const AbsolutePaths& paths, std::vector<ConvertJob>& jobs) {
    std::vector<std::pair<std::string, size_t>> names;
    for (size_t i = 0; i < jobs.size(); ++i)
        if (jobs[i].error.empty() && jobs[i].output != "-")
            names.push_back({absolute(paths, jobs[i].output).string(), i});
    std::sort(names.begin(), names.end());
    for (size_t k = 1; k < names.size(); ++k)
        if (names[k].first == names[k - 1].first) {
            ConvertJob& job = jobs[names[k].second];
            job.error = quoted_name(job.input) + ": its output " + quoted_name(job.output) +
                        " is also the output of " + quoted_name(jobs[names[k - 1].second].input);
        }
}

// The folders walked, absolute, with the output folder when it lies inside them: a walk does
// not enter it.
struct WalkedFolders {
    std::vector<fs::path> folders;
    fs::path out_root;
};

WalkedFolders walked_folders(const ConvertRequest& request, const OutputPlan& plan,
                             const AbsolutePaths& paths) {
    WalkedFolders walked{{}, absolute(paths, plan.root.string())};
    if (request.recursive)
        for (const std::string& input : request.inputs)
            if (input != "-" && is_folder(input)) walked.folders.push_back(absolute(paths, input));
    return walked;
}

// A text output inside a walked folder, outside the output folder the walk leaves alone,
// would be taken as an input by the next run of the same command.
std::string walk_would_take(const WalkedFolders& walked, const fs::path& output) {
    if (!offered_type(output)) return "";
    for (const fs::path& folder : walked.folders) {
        bool left_alone = walked.out_root != folder && is_within(walked.out_root, folder) &&
                          is_within(output, walked.out_root);
        if (is_within(output, folder) && !left_alone) return folder.string();
    }
    return "";
}

// The rules no job may break: one output written twice, an output that is an input of the
// same run (its own or another's, by device and inode, whatever the names), an output a walk
// would take as an input.
void check_outputs(const ConvertRequest& request, const OutputPlan& plan,
                   const AbsolutePaths& paths, std::vector<ConvertJob>& jobs) {
    check_duplicate_outputs(paths, jobs);
    std::vector<std::pair<FileId, size_t>> inputs;
    for (size_t i = 0; i < jobs.size(); ++i) {
        FileId id;
        if (jobs[i].input != "-" && file_id(jobs[i].input, &id)) inputs.push_back({id, i});
    }
    std::sort(inputs.begin(), inputs.end());
    const WalkedFolders walked = walked_folders(request, plan, paths);
    for (ConvertJob& job : jobs) {
        if (!job.error.empty() || job.output == "-") continue;
        std::string first = first_output_path(job, *request.format);
        FileId id;
        if (file_id(first, &id)) {
            auto found =
                std::lower_bound(inputs.begin(), inputs.end(), std::make_pair(id, size_t(0)));
            if (found != inputs.end() && found->first == id) {
                const ConvertJob& other = jobs[found->second];
                job.error = &other == &job || other.input == job.input
                                ? quoted_name(job.input) + ": the output would overwrite the input"
                                : quoted_name(job.input) + ": its output " + quoted_name(first) +
                                      " is the input " + quoted_name(other.input);
                continue;
            }
        }
        std::string folder = walk_would_take(walked, absolute(paths, first));
        if (!folder.empty())
            job.error = quoted_name(job.input) + ": its output " + quoted_name(first) +
                        " would be an input of the walk of " + quoted_name(folder) +
                        "; name another output folder with -o";
    }
}

} // namespace

std::string first_output_path(const ConvertJob& job, const OutputFormat& format) {
    return format.file_per_page ? page_path(job.output, 0) : job.output;
}

// Standard input as an input: the only one, of a format that reads it, and not also the
// list of inputs. "" or the usage error.
std::string check_standard_input(const ConvertRequest& request) {
    if (std::find(request.inputs.begin(), request.inputs.end(), "-") == request.inputs.end())
        return "";
    if (!request.format->from_stdin)
        return std::string("--to ") + request.format->name + " does not read standard input";
    if (request.files_from == "-")
        return "- as an input and --files-from - both read standard input";
    if (request.inputs.size() > 1) return "- (standard input) is the only input of a run";
    return "";
}

std::string plan_outputs(const ConvertRequest& request, OutputPlan* plan) {
    std::string error = check_standard_input(request);
    if (!error.empty()) return error;
    const std::string& output = request.output;
    bool many = request.inputs.size() > 1;
    for (const std::string& input : request.inputs)
        if (input != "-" && is_folder(input)) many = true;
    if (output == "-" && (many || !request.format->to_stdout))
        return request.format->to_stdout ? "-o - takes one input file"
                                         : std::string("--to ") + request.format->name +
                                               " writes files: -o names a folder";
    plan->root = ".";
    plan->file.clear();
    if (output.empty() || output == "-") {
        plan->file = output;
        return "";
    }
    // With --base the outputs mirror the inputs' paths, so -o is their folder even for one.
    bool folder = is_folder(output) || output.back() == '/' || !request.base.empty();
    if (!many && !folder) {
        plan->file = output;
        return "";
    }
    struct stat info;
    if (stat(output.c_str(), &info) == 0 && !S_ISDIR(info.st_mode))
        return quoted_name(output) +
               ": not a folder (several inputs, a folder or --base put their outputs in one)";
    plan->root = output;
    return "";
}

std::string read_input_list(ConvertRequest* request) {
    if (request->files_from.empty()) return "";
    bool from_stdin = request->files_from == "-";
    FILE* list = from_stdin ? stdin : std::fopen(request->files_from.c_str(), "rb");
    if (!list)
        return "--files-from " + quoted_name(request->files_from) + ": " + std::strerror(errno);
    const int end_of_name = request->null_separated ? '\0' : '\n';
    std::string name;
    for (int c; (c = std::getc(list)) != EOF;) {
        if (c != end_of_name) {
            name += static_cast<char>(c);
            continue;
        }
        // An empty line names nothing; a list written on DOS ends its lines with CR LF.
        if (!request->null_separated && !name.empty() && name.back() == '\r') name.pop_back();
        if (!name.empty()) request->inputs.push_back(name);
        name.clear();
    }
    if (!name.empty()) request->inputs.push_back(name);
    bool failed = std::ferror(list);
    int failure = errno;
    if (!from_stdin) std::fclose(list);
    if (failed)
        return "--files-from " + quoted_name(request->files_from) + ": " + std::strerror(failure);
    return "";
}

std::vector<ConvertJob> find_jobs(const ConvertRequest& request, const OutputPlan& plan) {
    std::vector<ConvertJob> jobs;
    const AbsolutePaths paths = absolute_paths();
    for (const std::string& input : request.inputs)
        add_input(request, input, plan, paths, jobs);
    check_outputs(request, plan, paths, jobs);
    return jobs;
}
