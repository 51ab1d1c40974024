// pisarel-convert's inputs: the list of inputs a file gives, the walk of the folders it is
// given for the document types, and the jobs they make, each with its output from the output
// plan.
#pragma once

#include "convert/convert_request.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct OutputPlan;

struct ConvertJob {
    std::string input;  // as given or as the walk found it
    std::string output; // the output file; for png the name the page numbers go into
    std::string error;  // set when the job cannot run at all
    uint64_t bytes;
    // The output folder the output's path was made under (a walk's, --base's), below which
    // no folder on the way may be a symbolic link; "" for a path the user named.
    std::string output_root = "";
};

// Whether the path has one of the document types (DOCUMENT_EXTENSIONS), in any letter case.
bool is_document_type(const std::filesystem::path& path);

// Adds the names of the request's --files-from list to its inputs; "" or the usage error.
std::string read_input_list(ConvertRequest* request);

// Standard input as an input: the only one, of a format that reads it, and not also the
// list of inputs. "" or the usage error.
std::string check_standard_input(const ConvertRequest& request);

// The jobs of the request's inputs in their order (a folder's files sorted by name), each
// one that breaks a rule of the plan with the error that stops it.
std::vector<ConvertJob> find_jobs(const ConvertRequest& request, const OutputPlan& plan);
