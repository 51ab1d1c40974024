// The inputs: the list of them, the walk of the folders for the document types, and the jobs.
#include "convert/inputs.h"

#include "convert/file_paths.h"
#include "convert/output_plan.h"
#include "convert/quoted_name.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <strings.h>
#include <sys/stat.h>
#include <utility>

namespace fs = std::filesystem;

bool is_document_type(const fs::path& path) {
    std::string extension = path.extension().string();
    for (size_t i = 0; i < DOCUMENT_EXTENSION_COUNT; ++i)
        if (strcasecmp(extension.c_str(), DOCUMENT_EXTENSIONS[i]) == 0) return true;
    return false;
}

namespace {

ConvertJob failed_job(const std::string& input, const std::string& error) {
    return ConvertJob{input, "", quoted_name(input) + ": " + error, 0};
}

// The files of the document types under folder, sorted by name, with their outputs. A folder
// that cannot be read is reported with its path and the walk goes on with the others; folders
// reached by symbolic links are not entered, nor the output folder, which holds an earlier
// run's outputs.
void walk_folder(const std::string& folder, const OutputPlan& plan, std::vector<ConvertJob>& jobs) {
    FileId excluded{};
    bool exclude = !plan.root.empty() && file_id(plan.root.string(), &excluded);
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
            if (entry.is_directory(type_code) || !is_document_type(path)) continue;
            uint64_t bytes = entry.is_regular_file(type_code) ? entry.file_size(type_code) : 0;
            found.push_back(
                {path.string(), walked_output(plan, folder, path), "", bytes, plan.root.string()});
        }
        // A folder that fails while it is read is reported too; what it gave is kept.
        if (code) found.push_back(failed_job(current.string(), code.message()));
    }
    std::sort(found.begin(), found.end(),
              [](const ConvertJob& a, const ConvertJob& b) { return a.input < b.input; });
    jobs.insert(jobs.end(), found.begin(), found.end());
}

// The jobs of one input: a file, or with recursive a folder walked for the offered types.
void add_input(const ConvertRequest& request, const std::string& input, const OutputPlan& plan,
               const AbsolutePaths& paths, std::vector<ConvertJob>& jobs) {
    if (input != "-" && is_folder(input)) {
        if (request.recursive)
            walk_folder(input, plan, jobs);
        else
            jobs.push_back(failed_job(input, "is a folder (-r converts the files in it)"));
        return;
    }
    std::string error;
    std::string output = file_output(request, plan, input, paths, &error);
    struct stat info;
    uint64_t bytes =
        input != "-" && stat(input.c_str(), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
    // Only --base makes folders of the input's path under the output folder.
    std::string root = request.base.empty() ? "" : plan.root.string();
    jobs.push_back({input, output, error, bytes, root});
}

} // namespace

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

std::string read_input_list(ConvertRequest* request) {
    if (request->files_from.empty()) return "";
    bool from_stdin = request->files_from == "-";
    FILE* list = from_stdin ? stdin : std::fopen(request->files_from.c_str(), "rb");
    if (!list)
        return "--files-from " + quoted_name(request->files_from) + ": " + std::strerror(errno);
    const int end_of_name = request->null_separated ? '\0' : '\n';
    std::string name;
    for (int c; (c = std::getc(list)) != EOF;) {
        // No name holds a NUL: a list that has one was written for -0, and read by lines it
        // would name only what comes before the first (find -print0's first file).
        if (c == '\0' && !request->null_separated) {
            if (!from_stdin) std::fclose(list);
            return "--files-from " + quoted_name(request->files_from) +
                   ": a name holds a NUL byte (a list of names that end with NUL, as find "
                   "-print0 writes, is read with -0)";
        }
        if (c != end_of_name) {
            // No file has a longer name; a list whose name never ends (tr -d '\n' < file, yes
            // with a NUL list read by -0) is refused here before it fills the memory.
            if (name.size() == PATH_MAX) {
                if (!from_stdin) std::fclose(list);
                return "--files-from " + quoted_name(request->files_from) +
                       ": a name longer "
                       "than " +
                       std::to_string(PATH_MAX) +
                       " bytes (is it a list of names, "
                       "one a line, or with -0 each ended by NUL?)";
            }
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
