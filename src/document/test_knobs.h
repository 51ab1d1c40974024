// Knobs for the tests, the fuzz targets and the benchmarks: they change how the document's
// storage and scans behave so that rare paths can be reached on purpose. The programs never
// call them.
#pragma once

#include <cstdint>

// For tests of exhausted memory: after this many more successful storage allocations, every
// further one fails. A negative limit removes the limit.
void set_document_allocation_limit(int32_t blocks);

// For tests of the loader's scans: the widest vector instructions they may use, 0 for none, 1
// for SSE2, 2 (the default) for AVX2, each only where the processor has it.
void set_loader_vector_limit(int widest);

// The same for the search's scan (find_line).
void set_find_vector_limit(int widest);

// For tests of releasing: the storage blocks that loaded lists hold and free_lines has not yet
// released.
int32_t document_blocks_in_use();
