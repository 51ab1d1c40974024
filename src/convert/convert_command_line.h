// pisarel-convert's command line, parsed into the request by the option table.
#pragma once

#include "convert/convert_request.h"

#include <string>

// Fills *request from the command line. False when the program ends here, with its exit
// status in *status: after --help or --version, or after a usage error it has reported.
bool parse_command_line(int argc, char** argv, ConvertRequest* request, int* status);

// Reports a mistake in how the program was called; returns the exit status for it.
int usage_error(const std::string& message);

// Refuses to run with the standard descriptor (0, 1 or 2) closed, saying so where standard
// error is open; returns the exit status for it.
int closed_standard_descriptor(int descriptor);
