// Knobs for the tests, the fuzz targets and the benchmarks: they change how the document's
// storage and scans behave so that rare paths can be reached on purpose. The programs never
// call them.
#pragma once

#include <cstddef>
#include <cstdint>

// The size of the document's storage blocks in a build that defines PISAREL_TEST_BLOCK_SIZE (a
// power of two from 4 KiB; the fuzz build does): inputs of a few kilobytes then fill blocks and
// go on in the next, which with the real size only documents of megabytes reach. 0 elsewhere.
#if defined(PISAREL_TEST_BLOCK_SIZE)
constexpr size_t TEST_BLOCK_SIZE = PISAREL_TEST_BLOCK_SIZE;
#else
constexpr size_t TEST_BLOCK_SIZE = 0;
#endif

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
