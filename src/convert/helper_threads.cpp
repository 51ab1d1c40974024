// The helper threads of a conversion.
#include "convert/helper_threads.h"

#include <sched.h>

#include <algorithm>

void start_helpers(std::vector<std::thread>* helpers, size_t count,
                   const std::function<void(size_t)>& work) {
    for (size_t t = 1; t <= count; ++t) {
        // A thread that cannot be made (std::system_error) or whose start cannot be recorded
        // (std::bad_alloc) ends the starting; had it been thrown on, the threads already
        // running would be destroyed joinable, which terminates the program.
        try {
            helpers->reserve(helpers->size() + 1);
            helpers->emplace_back(work, t);
        } catch (...) {
            return;
        }
    }
}

void join_helpers(std::vector<std::thread>* helpers) {
    for (std::thread& helper : *helpers)
        helper.join();
    helpers->clear();
}

size_t usable_cores() {
    static const size_t cores = [] {
        cpu_set_t allowed;
        if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
            return static_cast<size_t>(std::max(1, CPU_COUNT(&allowed)));
        return static_cast<size_t>(std::max(1u, std::thread::hardware_concurrency()));
    }();
    return cores;
}
