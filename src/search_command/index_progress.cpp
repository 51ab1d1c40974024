// The bar, redrawn in place with a carriage return and an erase to the line's end.
#include "search_command/index_progress.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

double seconds_between(std::chrono::steady_clock::time_point from,
                       std::chrono::steady_clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

} // namespace

IndexProgress start_index_progress(bool shown, uint64_t files_total, uint64_t bytes_total) {
    auto now = std::chrono::steady_clock::now();
    return IndexProgress{shown, false, files_total, bytes_total, now, now};
}

void draw_index_progress(IndexProgress* progress, uint64_t files, uint64_t bytes, bool now) {
    if (!progress->shown) return;
    auto at = std::chrono::steady_clock::now();
    // The first draw is let through because drawn is still false. The shard build calls this about
    // every 50 ms, so roughly every other call redraws.
    if (!now && progress->drawn && seconds_between(progress->drawn_at, at) < 0.1) return;
    progress->drawn_at = at;
    // With no bytes to read the bar counts as full, which also avoids dividing by zero.
    double fraction = progress->bytes_total
                          ? static_cast<double>(bytes) / static_cast<double>(progress->bytes_total)
                          : 1.0;
    constexpr int WIDTH = 30;
    // Files may have grown since the walk, so the fraction is held to 1 to keep the bar within its
    // width; 0.5 gives 15 marks and 15 dots.
    std::string bar(static_cast<size_t>(std::lround(std::fmin(fraction, 1.0) * WIDTH)), '#');
    bar.resize(WIDTH, '.');
    char left[32] = "";
    double elapsed = seconds_between(progress->start, at);
    if (fraction > 0.0 && fraction < 1.0) {
        // Assumes the rest goes at the average speed so far: a quarter done in 20 s leaves 20 *
        // 0.75 / 0.25 = 60 s, shown as 1:00. The test above keeps a fraction of 0 out of the
        // division.
        long seconds = std::lround(elapsed * (1.0 - fraction) / fraction);
        std::snprintf(left, sizeof left, ", %ld:%02ld left", seconds / 60, seconds % 60);
    }
    std::fprintf(stderr, "\r\033[K[%s] %llu/%llu files, %.1f/%.1f MB%s", bar.c_str(),
                 static_cast<unsigned long long>(files),
                 static_cast<unsigned long long>(progress->files_total),
                 static_cast<double>(bytes) / 1e6, static_cast<double>(progress->bytes_total) / 1e6,
                 left);
    std::fflush(stderr);
    progress->drawn = true;
}

void show_index_step(IndexProgress* progress, const char* step) {
    if (!progress->shown) return;
    std::fprintf(stderr, "\r\033[K%s", step);
    std::fflush(stderr);
    progress->drawn = true;
}

void clear_index_progress(IndexProgress* progress) {
    // drawn is set only when the bar is shown, so nothing is written to a standard error that is
    // not a terminal.
    if (!progress->drawn) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    progress->drawn = false;
}
