// The scan of the files on several threads, its output printed in the files' order.
#pragma once

#include "search/search_pattern.h"
#include "search_command/scan_inputs.h"
#include "search_command/scan_request.h"

#include <vector>

// The CPUs the program may run on.
int usable_cpus();

// Scans every file and prints what the request asks for, each file's errors on standard error
// in its turn; returns the exit status: EXIT_TROUBLE when any file failed, else EXIT_FOUND or
// EXIT_NONE.
int run_scan_files(const ScanRequest& request, const Searcher& searcher,
                   const std::vector<ScanFile>& files);
