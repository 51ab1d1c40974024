// The output plan: where a run's outputs go (into a folder, the working folder when -o is not
// given, or one file), the name of each job's output, and the rules no output may break.
#pragma once

#include "convert/convert_request.h"

#include <filesystem>
#include <string>
#include <vector>

struct AbsolutePaths;
struct ConvertJob;

struct OutputPlan {
    const OutputFormat* format;
    std::filesystem::path root;
    std::string file; // "" unless -o names the one output file (or "-")
};

// The plan of the request's -o; "" or the usage error that forbids it.
std::string plan_outputs(const ConvertRequest& request, OutputPlan* plan);

// The output of a file given by itself, or "" with the reason in *error: the one file -o
// names; with --base the input's path below it under the output folder; beside the input
// without -o; else in the output folder under the input's name.
std::string file_output(const ConvertRequest& request, const OutputPlan& plan,
                        const std::string& input, const AbsolutePaths& paths, std::string* error);

// The output of the file at path that a walk of folder found: at the same place under the
// output folder.
std::string walked_output(const OutputPlan& plan, const std::string& folder,
                          const std::filesystem::path& path);

// The rules no job may break: one output written twice, an output that is an input of the
// same run (its own or another's, by device and inode, whatever the names), an output a walk
// would take as an input. A job that breaks one gets the error that stops it.
void check_outputs(const ConvertRequest& request, const OutputPlan& plan,
                   const AbsolutePaths& paths, std::vector<ConvertJob>& jobs);

// The first file a job writes: for a file per page, the first page's.
std::string first_output_path(const ConvertJob& job, const OutputFormat& format);
