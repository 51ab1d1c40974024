// The document name the program is started with, from its command line. No windows.h here.
#pragma once

#include <cstddef>

constexpr size_t FILE_NAME_SIZE = 260;

// The command line less the program's own name: a name in double quotes runs to the closing
// quote, otherwise to the first space; the spaces after it are skipped. A leading quote that
// is never closed passes the whole command line on.
const char* command_line_tail(const char* command_line);

// A heap copy of the tail as the start-up name, without enclosing double quotes; spaces inside
// stay part of the name. Null when there is no name: an empty tail, a tail that is a lone
// double quote, or a name too long for the FILE_NAME_SIZE-byte file-name buffer (refused
// rather than cut, which would name another file). Release with free().
char* make_startup_name(const char* tail);
