// Threads a conversion starts to help with its work, started and joined so that a system
// that refuses a thread (no memory for its stack) costs only the help, never the process.
#pragma once

#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

// The most threads a conversion draws or converts on, its own among them: txt's conversion
// threads and pdf's drawing threads.
constexpr size_t MAX_THREADS = 8;

// Starts up to count threads running work(1), work(2), ...; fewer, perhaps none, when the
// system refuses more. The threads already started are kept either way.
void start_helpers(std::vector<std::thread>* helpers, size_t count,
                   const std::function<void(size_t)>& work);

// Joins every helper and empties the list.
void join_helpers(std::vector<std::thread>* helpers);

// The processors this process may run on (its affinity, which taskset or a container's CPU set
// narrows), at least 1; asked of the system once, as the
// runtime reads its list of processors at every call, which a batch of small documents would
// pay for each.
size_t usable_cores();
