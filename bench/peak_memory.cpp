// Loads one document and prints the process's peak resident memory in bytes and the line
// count: the memory figure runs this as a child so nothing else shares its peak.
//
// Usage: bench_peak_memory DOCUMENT
#include "document/line_list.h"
#include "document/document_loader.h"

#include <cstdio>
#include <cstring>

namespace {

// VmHWM from /proc/self/status, in bytes; -1 when it cannot be read.
long long peak_resident_bytes() {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return -1;
    char line[256];
    long long kilobytes = -1;
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, "VmHWM:", 6) == 0) std::sscanf(line + 6, "%lld", &kilobytes);
    std::fclose(status);
    return kilobytes < 0 ? -1 : kilobytes * 1024;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_peak_memory DOCUMENT\n");
        return 2;
    }
    LineList list{nullptr};
    load_document(&list, argv[1]);
    long long peak = peak_resident_bytes();
    int lines = count_lines(&list);
    free_lines(&list);
    std::printf("%lld %d\n", peak, lines);
    return peak < 0 ? 1 : 0;
}
