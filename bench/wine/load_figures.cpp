// The loader's figures in the Windows program's own world, under Wine: its load against the
// runtime's plain text-mode fgets loop in the same process, against the native load of the
// same file (bench/wine/run.sh measures the two in turn, round by round) and against the same
// load without the helper threads that bring in its next blocks' pages, and how many lines the
// 32-bit process keeps from a file larger than its address space against what that space holds
// at the real cost of a line. A Windows program, not a test; bench/wine/run.sh runs it.
//
// Usage: pisarel_wine_load_bench DOCUMENT NATIVE_ROUNDS_MS WINE_ROUNDS_MS RUNS [CAPACITY_DOCUMENT]
//        pisarel_wine_load_bench --load DOCUMENT RUNS      (one round: the median load, in ms)
#include "../bench_support.h"
#include "document/line_blocks.h"
#include "document/line_list.h"
#include "document/block_readying.h"
#include "document/test_knobs.h"
#include "document/document_loader.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// What the program did before it read files itself: fopen "r", fgets into 512 bytes until the
// end, keeping nothing.
double time_text_mode_loop(const char* path) {
    auto start = Clock::now();
    FILE* file = std::fopen(path, "r");
    if (!file) return 0.0;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, file)) {
    }
    std::fclose(file);
    return seconds_since(start);
}

// The load with up to helpers threads bringing in its next blocks' pages.
double time_load(const char* path, int32_t helpers) {
    set_block_readying_helpers(helpers);
    LineList list{nullptr};
    auto start = Clock::now();
    load_document(&list, path);
    double seconds = seconds_since(start);
    free_lines(&list);
    set_block_readying_helpers(DEFAULT_READYING_HELPERS);
    return seconds;
}

// The address space VirtualAlloc will give this process now: all of it reserved, largest
// pieces first, counted and given back. (VirtualQuery shows most of it as reserved under Wine,
// which keeps it in areas of its own and hands it out from there.)
uint64_t free_address_space() {
    std::vector<void*> reserved;
    reserved.reserve(65536);
    uint64_t total = 0;
    for (size_t size = size_t(256) << 20; size >= 65536;) {
        if (void* p = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS)) {
            reserved.push_back(p);
            total += size;
        } else {
            size /= 2;
        }
    }
    for (void* p : reserved)
        VirtualFree(p, 0, MEM_RELEASE);
    return total;
}

// A list of milliseconds, "12.5,13.1,...", in seconds.
std::vector<double> seconds_list(const char* text) {
    std::vector<double> values;
    for (const char* at = text; *at;) {
        char* end = nullptr;
        double value = std::strtod(at, &end);
        if (end == at) break;
        values.push_back(value / 1e3);
        at = *end == ',' ? end + 1 : end;
    }
    return values;
}

} // namespace

int main(int argc, char** argv) {
    // One round of the load against the native one: the median of RUNS loads, in ms.
    if (argc == 4 && std::string(argv[1]) == "--load") {
        const int runs = std::max(1, std::atoi(argv[3]));
        time_load(argv[2], DEFAULT_READYING_HELPERS); // the file in the page cache
        std::vector<double> loads;
        for (int run = 0; run < runs; ++run)
            loads.push_back(time_load(argv[2], DEFAULT_READYING_HELPERS));
        std::printf("%.3f\n", median(loads) * 1e3);
        return 0;
    }
    if (argc < 5 || argc > 6) {
        std::fprintf(stderr, "usage: pisarel_wine_load_bench DOCUMENT NATIVE_ROUNDS_MS "
                             "WINE_ROUNDS_MS RUNS [CAPACITY_DOCUMENT]\n"
                             "       pisarel_wine_load_bench --load DOCUMENT RUNS\n");
        return 2;
    }
    const char* document = argv[1];
    // The rounds run.sh measured in turn: a native load, then this program's, each a median.
    const std::vector<double> natives = seconds_list(argv[2]), wines = seconds_list(argv[3]);
    const int runs = std::max(1, std::atoi(argv[4]));
    std::vector<Figure> figures;

    time_load(document, DEFAULT_READYING_HELPERS); // the file in the page cache
    std::vector<double> loops, loads, alone;
    for (int run = 0; run < runs; ++run) {
        loops.push_back(time_text_mode_loop(document));
        loads.push_back(time_load(document, DEFAULT_READYING_HELPERS));
        alone.push_back(time_load(document, 0));
    }
    const double loop = median(loops), load = median(loads), load_alone = median(alone);
    figures.push_back({"load-wine", format("%.1f ms", load * 1e3),
                       format("fopen \"r\" fgets %.1f ms", loop * 1e3), load / loop, 0.3, false,
                       loop > 0 ? "" : "the document did not open", round_ratios(loads, loops)});
    const double native = natives.empty() ? 0.0 : median(natives);
    const double wine = wines.empty() ? 0.0 : median(wines);
    figures.push_back({"load-native", format("%.1f ms", wine * 1e3),
                       format("native load %.1f ms", native * 1e3), native > 0 ? wine / native : 0,
                       2.0, false,
                       native > 0 && wine > 0 ? "" : "no rounds against the native load",
                       round_ratios(wines, natives)});
    figures.push_back({"load-ahead", format("%.1f ms", load * 1e3),
                       format("no helper threads %.1f ms", load_alone * 1e3), load / load_alone,
                       0.8, false, "", round_ratios(loads, alone)});

    if (argc == 6) {
        const uint64_t space = free_address_space();
        LineList list{nullptr};
        LoadResult result = load_document(&list, argv[5]);
        const int32_t blocks = document_blocks_in_use();
        const int32_t kept = count_lines(&list);
        free_lines(&list);
        // What a line really costs: the blocks the load took, per line kept.
        const double line_cost = kept > 0 ? double(blocks) * LINE_BLOCK_SIZE / kept : 0.0;
        const double estimate = line_cost > 0 ? double(space) / line_cost : 0.0;
        char measured[96], floor[96];
        std::snprintf(measured, sizeof measured, "%.2f M lines kept", kept / 1e6);
        std::snprintf(floor, sizeof floor, "%.2f M (%.0f MiB, %.1f B/line)", estimate / 1e6,
                      double(space) / (1 << 20), line_cost);
        figures.push_back(
            {"capacity", measured, floor, estimate > 0 ? kept / estimate : 0.0, 0.9, true,
             result == LOAD_OUT_OF_MEMORY ? "" : "the load did not run out of memory"});
    }

    std::printf("median of %d runs (capacity: one load)\n\n", runs);
    return print_figures(figures, FigureColumns{11, 20, 34}) ? 0 : 1;
}
