// Watching the heap blocks the program's code takes and releases through the C runtime
// (malloc, calloc, realloc, _strdup, free, _aligned_malloc, _aligned_free).
//
// The viewer's code is linked statically into the test exe, so every call it makes into
// msvcrt.dll goes through the exe's import table; the watch replaces those entries with
// counting ones. Nothing in the program knows about it.
#pragma once

#include <vector>

// Installs the watch (once per process; later calls do nothing).
void start_heap_watch();

// Begins recording the blocks allocated from now on.
void begin_recording_blocks();

// Ends the recording: the blocks allocated since it began and not released since. From now on
// each of them is watched: its releases are counted, and a second release of it is counted
// but not passed on to the runtime, which could not survive it.
std::vector<void*> end_recording_blocks();

// How often a watched block has been released (-1 for a block not watched). Counting stops
// when the runtime hands the same address out again.
int release_count(const void* block);
