// File names as messages show them: a name's bytes go to a terminal, where a newline would
// forge a message and an escape sequence would drive the terminal.
#pragma once

#include <string>

// The name as it is when it is plain text; otherwise in single quotes, with its control bytes,
// its bytes that are not UTF-8 and its quotes and backslashes written as C escapes ('a\nb').
std::string quoted_name(const std::string& name);
