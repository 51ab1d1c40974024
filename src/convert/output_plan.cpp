// The output plan: where each job's output goes, and the rules no output may break.
#include "convert/output_plan.h"

#include "convert/file_paths.h"
#include "convert/inputs.h"
#include "convert/output_files.h"
#include "convert/quoted_name.h"

#include <algorithm>
#include <sys/stat.h>
#include <utility>

namespace fs = std::filesystem;

namespace {

// Two jobs with one output: the later one fails.
void check_duplicate_outputs(const AbsolutePaths& paths, std::vector<ConvertJob>& jobs) {
    std::vector<std::pair<std::string, size_t>> names;
    for (size_t i = 0; i < jobs.size(); ++i)
        if (jobs[i].error.empty() && jobs[i].output != "-")
            names.push_back({absolute(paths, jobs[i].output).string(), i});
    // Pairs sort by path, then by job index, so jobs with the same output become neighbours in job
    // order and the earliest of them keeps its output.
    std::sort(names.begin(), names.end());
    for (size_t k = 1; k < names.size(); ++k)
        if (names[k].first == names[k - 1].first) {
            // With jobs 0, 2 and 5 on one path, job 2 is refused naming the input of job 0, and
            // job 5 naming that of job 2.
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
    // out_root is filled in wherever the output folder lies; walk_would_take tests whether it is
    // inside a walked folder. Without a recursive request the list stays empty and no output is
    // refused for a walk.
    WalkedFolders walked{{}, absolute(paths, plan.root.string())};
    if (request.recursive)
        for (const std::string& input : request.inputs)
            if (input != "-" && is_folder(input)) walked.folders.push_back(absolute(paths, input));
    return walked;
}

// A text output inside a walked folder, outside the output folder the walk leaves alone,
// would be taken as an input by the next run of the same command.
std::string walk_would_take(const WalkedFolders& walked, const fs::path& output) {
    if (!is_document_type(output)) return "";
    for (const fs::path& folder : walked.folders) {
        // Walking /a with the output folder /a/out, /a/out/x.txt is left alone. With the output
        // folder /a itself nothing is, so /a/x.txt is refused.
        bool left_alone = walked.out_root != folder && is_within(walked.out_root, folder) &&
                          is_within(output, walked.out_root);
        if (is_within(output, folder) && !left_alone) return folder.string();
    }
    return "";
}

} // namespace

// A job keeps the first error it gets: the duplicate check runs first, and the loop below skips
// jobs that already have one.
void check_outputs(const ConvertRequest& request, const OutputPlan& plan,
                   const AbsolutePaths& paths, std::vector<ConvertJob>& jobs) {
    check_duplicate_outputs(paths, jobs);
    std::vector<std::pair<FileId, size_t>> inputs;
    for (size_t i = 0; i < jobs.size(); ++i) {
        // Jobs that have already failed are listed too, so their input files are still protected
        // from the other jobs' outputs.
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
            // Index 0 is the smallest second member, so the search lands on the first job that
            // reads this file, if there is one.
            auto found =
                std::lower_bound(inputs.begin(), inputs.end(), std::make_pair(id, size_t(0)));
            if (found != inputs.end() && found->first == id) {
                const ConvertJob& other = jobs[found->second];
                // The same input given twice finds the earlier job, not this one; comparing the
                // names as well still reports it as the job's own input.
                job.error = &other == &job || other.input == job.input
                                ? quoted_name(job.input) + ": the output would overwrite the input"
                                : quoted_name(job.input) + ": its output " + quoted_name(first) +
                                      " is the input " + quoted_name(other.input);
                // Without this the walk check could replace the error just set.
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

// The plan may be used only after "" is returned. A non-empty plan->file is then the one output;
// an empty one means that names are formed from each input.
std::string plan_outputs(const ConvertRequest& request, OutputPlan* plan) {
    const std::string& output = request.output;
    bool many = request.inputs.size() > 1;
    for (const std::string& input : request.inputs)
        if (input != "-" && is_folder(input)) many = true;
    if (output == "-" && (many || !request.format->to_stdout))
        return request.format->to_stdout ? "-o - takes one input file"
                                         : std::string("--to ") + request.format->name +
                                               " writes files: -o names a folder";
    plan->format = request.format;
    plan->root = ".";
    plan->file.clear();
    // This return must come before output.back() below, which is undefined on an empty string. The
    // root stays ".", so without -o walked files go under the working folder.
    if (output.empty() || output == "-") {
        plan->file = output;
        return "";
    }
    // With --base the outputs mirror the inputs' paths, so -o is their folder even for one.
    bool folder = is_folder(output) || output.back() == '/' || !request.base.empty();
    // For one input file, -o out.pdf names the file unless a folder of that name exists; -o out/
    // means a folder even when it is missing.
    if (!many && !folder) {
        plan->file = output;
        return "";
    }
    struct stat info;
    // A path that stat cannot find passes, so the folder need not exist yet.
    if (stat(output.c_str(), &info) == 0 && !S_ISDIR(info.st_mode))
        return quoted_name(output) +
               ": not a folder (several inputs, a folder or --base put their outputs in one)";
    plan->root = output;
    return "";
}

std::string file_output(const ConvertRequest& request, const OutputPlan& plan,
                        const std::string& input, const AbsolutePaths& paths, std::string* error) {
    if (!plan.file.empty()) return plan.file;
    fs::path output;
    if (input == "-") {
        // Standard input has no file name to put under a folder.
        if (!request.output.empty()) {
            *error = "standard input: -o names a folder; name the output file or give -o -";
            return "";
        }
        return "-";
    }
    if (!request.base.empty()) {
        // The comparison is of path text only. With base /a, /a/b/c.txt gives b/c.txt, while
        // /d/e.txt gives ../d/e.txt, which would climb out of the output folder.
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
        // The input's folders are dropped, so x/a.txt and y/a.txt get the same output;
        // check_duplicate_outputs then refuses the later one.
        output = plan.root / fs::path(input).filename();
    }
    // Only the last extension is replaced. The result can be the input's own path, which
    // check_outputs refuses.
    output.replace_extension(request.format->extension);
    return output.string();
}

std::string walked_output(const OutputPlan& plan, const std::string& folder, const fs::path& path) {
    // path must be spelled from folder, as neither is made absolute here: docs/a/b.txt walked from
    // docs becomes a/b.txt under the root.
    fs::path output = plan.root / path.lexically_relative(folder);
    output.replace_extension(plan.format->extension);
    return output.string();
}

std::string first_output_path(const ConvertJob& job, const OutputFormat& format) {
    return format.file_per_page ? page_path(job.output, 0) : job.output;
}
