// Standard input as an input: where the loader reads it from.
#pragma once

#include <string>

struct TemporaryRecord;

// The file it was redirected from, or a copy of what a pipe brings in a temporary file under
// TMPDIR, which *record then holds for removal (a signal removes it too); "" with the reason in
// *error when it could not be copied.
std::string standard_input_path(TemporaryRecord** record, std::string* error);
