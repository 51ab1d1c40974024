// Temporary files for tests.
#pragma once

#include <string>

// A fresh file in the test's temporary directory holding exactly these bytes.
std::string write_temp_file(const std::string& name, const std::string& bytes);
std::string temp_path(const std::string& name);
// The source tree, from PISAREL_SOURCE_DIR.
std::string source_path(const std::string& relative);
