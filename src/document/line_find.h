// Find: the first line holding a text.
#pragma once

#include "document/line_list.h"

#include <cstddef>
#include <cstdint>

// The index of the first line at or after first whose bytes contain the m bytes of needle
// (m > 0, no NUL among them), or -1. Gives exactly what a byte-by-byte comparison at every
// offset of every such line would give.
int32_t find_line(const LineList* list, int32_t first, const char* needle, size_t m);
