// An index run's progress bar on standard error, when that is a terminal: the files and bytes
// read of those to read, and the time left.
#pragma once

#include <chrono>
#include <cstdint>

struct IndexProgress {
    bool shown; // standard error is a terminal and the run is not quiet
    bool drawn; // the bar is on the line now
    uint64_t files_total;
    uint64_t bytes_total;
    std::chrono::steady_clock::time_point start;
    std::chrono::steady_clock::time_point drawn_at;
};

IndexProgress start_index_progress(bool shown, uint64_t files_total, uint64_t bytes_total);

// Draws the bar, at most ten times a second unless now.
void draw_index_progress(IndexProgress* progress, uint64_t files, uint64_t bytes, bool now);

// Draws what the run does next in place of the bar ("merging shards"), on a terminal only.
void show_index_step(IndexProgress* progress, const char* step);

// Clears the line of the bar, so a message or the summary starts on it.
void clear_index_progress(IndexProgress* progress);
