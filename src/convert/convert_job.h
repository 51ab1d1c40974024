// One job of the batch: one input converted to its output files.
#pragma once

#include "convert/batch.h"

#include <string>

// Converts one job: converted, skipped, or failed with the reason, naming the path.
JobResult convert_job(const Batch& batch, const ConvertJob& job);
