// One job of the batch: one input converted to its output files.
#pragma once

#include "convert/batch.h"

#include <string>

// Converts one job; returns "" or the reason it failed, naming the path.
std::string convert_job(const Batch& batch, const ConvertJob& job);
