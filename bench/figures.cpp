// The benchmark figures: each one measured side by side with its floor in the same run, the
// median of several runs of both, and reported as a ratio against its target.
//
// Usage: pisarel_bench DATA_DIRECTORY SOURCE_DIRECTORY [RUNS]
//        pisarel_bench --load DOCUMENT [RUNS]     (only the median load, in ms, for the Wine
//                                                  figures' comparison with the native load)
// The data directory holds what bench_documents wrote; fonts are read from FONTS/ in the source
// directory when they are there, otherwise blank fonts are used.
#include "bench_support.h"
#include "child_process.h"
#include "documents.h"

#include "document/line_blocks.h"
#include "document/line_list.h"
#include "document/document_loader.h"
#include "document/line_find.h"
#include "render/glyph_surfaces.h"
#include "render/software_raster.h"
#include "page/page_drawing.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

long long file_size(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

// The floor of loading: what the plain loop costs that reads the file as 511-byte line chunks
// and keeps nothing.
double time_fgets_pass(const std::string& path) {
    auto start = Clock::now();
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return 0.0;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, file)) {
    }
    std::fclose(file);
    return seconds_since(start);
}

// The other floor of loading: cat of the same file as a process, its output thrown away (into
// a pipe the pipe would cost more than the reading).
double time_cat(const std::string& path) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv = {const_cast<char*>("cat"), const_cast<char*>(path.c_str()), nullptr};
    auto start = Clock::now();
    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, "cat", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return 0.0;
    return seconds_since(start);
}

double time_load(const std::string& path) {
    LineList list{nullptr};
    auto start = Clock::now();
    load_document(&list, path.c_str());
    double seconds = seconds_since(start);
    free_lines(&list);
    return seconds;
}

void measure_load_and_release(const std::string& path, int runs, std::vector<Figure>& figures) {
    std::vector<double> passes, cats, loads, releases;
    time_cat(path); // the file in the page cache, cat's own files too
    for (int run = 0; run < runs; ++run) {
        passes.push_back(time_fgets_pass(path));
        cats.push_back(time_cat(path));
        LineList list{nullptr};
        auto start = Clock::now();
        load_document(&list, path.c_str());
        loads.push_back(seconds_since(start));
        start = Clock::now();
        free_lines(&list);
        releases.push_back(seconds_since(start));
    }
    double pass = median(passes), cat = median(cats), load = median(loads),
           release = median(releases);
    std::string load_text = format("%.1f ms", load * 1e3);
    figures.push_back({"load", load_text, format("fgets loop %.1f ms", pass * 1e3), load / pass,
                       1.0, false, "", round_ratios(loads, passes)});
    figures.push_back({"load-cat", load_text, format("cat %.1f ms", cat * 1e3), load / cat, 3.0,
                       false, cat > 0 ? "" : "cat did not run", round_ratios(loads, cats)});
    figures.push_back({"release", format("%.1f ms", release * 1e3),
                       format("load %.1f ms", load * 1e3), release / load, 0.2, false, "",
                       round_ratios(releases, loads)});
}

void measure_memory(const std::string& program, const std::string& path, int runs,
                    std::vector<Figure>& figures) {
    std::vector<double> peaks;
    std::string note;
    for (int run = 0; run < runs; ++run) {
        ChildResult child = run_child({program, path}, {});
        long long peak = -1;
        if (child.exit_status == 0) peak = std::atoll(child.output.c_str());
        if (peak <= 0) {
            note = "bench_peak_memory did not run";
            break;
        }
        peaks.push_back(static_cast<double>(peak));
    }
    double size = static_cast<double>(file_size(path));
    double peak = median(peaks);
    figures.push_back({"memory", format("peak RSS %.1f MB", peak / 1e6),
                       format("file %.1f MB", size / 1e6), peak / size, 1.25, false, note,
                       round_ratios(peaks, std::vector<double>(peaks.size(), size))});
}

// One whole repaint as the window does it, on our raster: a filled page, the glyph surfaces,
// the view, and everything released again.
void repaint(const FontSet& fonts, const LineList& list, int32_t top) {
    Raster raster = make_raster(1024, 768, COLOUR_WHITE);
    DrawTarget target = raster_target(raster);
    GlyphSurfaces glyphs;
    make_glyph_surfaces(&glyphs, fonts);
    draw_view(target, glyphs, list, top, raster.width, raster.height);
    release_glyph_surfaces(&glyphs);
}

double time_repaints(const FontSet& fonts, const LineList& list, int32_t top) {
    constexpr int REPAINTS = 50; // one repaint is too short to time alone
    auto start = Clock::now();
    for (int k = 0; k < REPAINTS; ++k)
        repaint(fonts, list, top);
    return seconds_since(start) / REPAINTS;
}

// The view's lines per page on the benchmark's raster: a page at last - this is full.
constexpr int32_t PAGE_LINES = 768 / 19;

void measure_repaint(const std::string& path, const FontSet& fonts, int runs,
                     std::vector<Figure>& figures) {
    LineList list{nullptr};
    load_document(&list, path.c_str());
    int32_t last = count_lines(&list);
    int32_t last_page = last > PAGE_LINES ? last - PAGE_LINES : 0;
    std::vector<double> at_top, at_last_page, past_the_end;
    for (int run = 0; run < runs; ++run) {
        at_top.push_back(time_repaints(fonts, list, 0));
        at_last_page.push_back(time_repaints(fonts, list, last_page));
        past_the_end.push_back(time_repaints(fonts, list, last));
    }
    free_lines(&list);
    double top = median(at_top), page = median(at_last_page), end = median(past_the_end);
    const char* note = last == MILLION_LINES ? "" : "the document is not a million lines";
    char measured[64];
    std::snprintf(measured, sizeof measured, "%.3f ms at line %d", page * 1e3,
                  static_cast<int>(last_page));
    figures.push_back({"repaint", measured, format("%.3f ms at line 0", top * 1e3), page / top, 1.1,
                       false, note, round_ratios(at_last_page, at_top)});
    // Past the last line: a blank page, kept to show the walk to the end costs nothing.
    std::snprintf(measured, sizeof measured, "%.3f ms at %d (blank)", end * 1e3,
                  static_cast<int>(last));
    figures.push_back({"repaint-end", measured, format("%.3f ms at line 0", top * 1e3), end / top,
                       1.5, false, note, round_ratios(past_the_end, at_top)});
}

// The searches of the find figures: the word near the end of the large document, and two
// words whose first and last letters are common that the document searched does not hold, so
// each is a scan of the whole document.
struct FindCase {
    const char* name;
    const char* document;
    std::string needle;
};

// "пераона" in CP866: common letters only, a word the large document happens not to hold.
constexpr const char ABSENT_WORD[] = "\xAF\xA5\xE0\xA0\xAE\xAD\xA0";

// rg takes its pattern as UTF-8: the CP866 bytes are written as escapes, with Unicode off so
// that each escape is one byte.
std::string rg_pattern(const std::string& bytes) {
    std::string pattern = "(?-u:";
    for (unsigned char c : bytes) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\x%02X", c);
        pattern += escape;
    }
    return pattern + ")";
}

std::string file_bytes(const std::string& path) {
    std::string bytes;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return bytes;
    char buffer[1 << 16];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, got);
    std::fclose(file);
    return bytes;
}

// The 1-based line of the first match of needle in bytes, or -1.
long memmem_line(const std::string& bytes, const std::string& needle, double* seconds) {
    auto start = Clock::now();
    const void* hit = memmem(bytes.data(), bytes.size(), needle.data(), needle.size());
    *seconds = seconds_since(start);
    if (!hit) return -1;
    const char* at = static_cast<const char*>(hit);
    return 1 + static_cast<long>(std::count(bytes.data(), at, '\n'));
}

// A bare read of the storage a search scans: memchr for a byte no line holds (Ctrl+A) over the
// text of every storage block. What a search that reads each byte once cannot go below.
double time_storage_pass(const LineList& list, bool* byte_found) {
    auto start = Clock::now();
    for (LineNode* node = list.head; node; node = block_of(node)->last->next) {
        const LineBlock* block = block_of(node);
        size_t size = static_cast<size_t>(block->text_end - block->text_begin);
        if (std::memchr(block->text_begin, '\x01', size)) *byte_found = true;
    }
    return seconds_since(start);
}

// find_line from line 1 (the line below the top) against rg -m1 -j1 on the file, memmem over
// the file's bytes in one buffer and a bare read of the storage, in turn in every round. All three
// must agree on the line: rg and memmem count the file's lines from 1, and the benchmark documents
// have no line the loader leaves out.
void measure_find(const std::string& data, const FindCase& search, int runs,
                  std::vector<Figure>& figures) {
    const std::string path = data + "/" + search.document;
    const std::string& needle = search.needle;
    LineList list{nullptr};
    load_document(&list, path.c_str());
    const std::string bytes = file_bytes(path);
    const std::vector<std::string> rg = {"rg", "--no-config",      "-m1", "-j1", "-n",
                                         "-a", rg_pattern(needle), path};
    run_child(rg, {}); // rg's own files into the page cache
    std::vector<double> finds, rgs, memmems, passes;
    bool byte_found = false;
    std::string note;
    for (int run = 0; run < runs; ++run) {
        auto start = Clock::now();
        int32_t found = find_line(&list, 1, needle.data(), needle.size());
        finds.push_back(seconds_since(start));
        ChildResult child = run_child(rg, {});
        rgs.push_back(child.seconds);
        double memmem_seconds = 0;
        long memmem_at = memmem_line(bytes, needle, &memmem_seconds);
        memmems.push_back(memmem_seconds);
        passes.push_back(time_storage_pass(list, &byte_found));
        long rg_line = child.exit_status == 0 ? std::atol(child.output.c_str()) : -1;
        if (!child.started || child.exit_status < 0 || child.exit_status > 1) {
            note = "rg did not run";
        } else if (rg_line != (found < 0 ? -1 : found + 1) || memmem_at != rg_line) {
            char text[96];
            std::snprintf(text, sizeof text, "lines differ: find_line %d, rg %ld, memmem %ld",
                          found < 0 ? -1 : static_cast<int>(found) + 1, rg_line, memmem_at);
            note = text;
        }
    }
    free_lines(&list);
    double find = median(finds), floor = median(rgs), peer = median(memmems), pass = median(passes);
    std::string measured = format("%.1f ms", find * 1e3);
    figures.push_back({search.name, measured, format("rg -m1 -j1 %.1f ms", floor * 1e3),
                       find / floor, 0.5, false, note, round_ratios(finds, rgs)});
    figures.push_back({std::string(search.name) + "/memmem", measured,
                       format("memmem %.1f ms", peer * 1e3), find / peer, 0.0, false, note,
                       round_ratios(finds, memmems), true});
    figures.push_back({std::string(search.name) + "/read", measured,
                       format("memchr over storage %.1f ms", pass * 1e3), find / pass, 0.0, false,
                       byte_found ? "the storage holds the byte memchr looks for" : "",
                       round_ratios(finds, passes), true});
}

void load_bench_fonts(FontSet* fonts, const std::string& source_directory) {
    for (int n = 0; n < FONT_COUNT; ++n) {
        fonts->fonts[n].file_name = nullptr;
        fonts->fonts[n].glyphs = nullptr;
        std::string path = source_directory + "/FONTS/font" + std::to_string(n) + ".fnt";
        load_font(&fonts->fonts[n], path.c_str());
    }
}

std::string directory_of_this_program() {
    char path[4096];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return ".";
    std::string self(path, static_cast<size_t>(length));
    return self.substr(0, self.rfind('/'));
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[1]) == "--load") {
        int runs = argc >= 4 ? std::max(1, std::atoi(argv[3])) : 7;
        std::vector<double> loads;
        for (int run = 0; run < runs + 1; ++run) // the first run brings the file into the cache
            loads.push_back(time_load(argv[2]));
        loads.erase(loads.begin());
        std::printf("%.3f\n", median(loads) * 1e3);
        return 0;
    }
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: pisarel_bench DATA_DIRECTORY SOURCE_DIRECTORY [RUNS]\n");
        return 2;
    }
    std::string data = argv[1];
    std::string large = data + "/" + LARGE_DOCUMENT;
    std::string million = data + "/" + MILLION_DOCUMENT;
    int runs = argc == 4 ? std::max(1, std::atoi(argv[3])) : 7;
    if (file_size(large) <= 0 || file_size(million) <= 0) {
        std::fprintf(stderr, "no documents in %s: run bench_documents first\n", data.c_str());
        return 2;
    }
    FontSet fonts;
    load_bench_fonts(&fonts, argv[2]);
    bool have_fonts = fonts.fonts[0].glyphs != nullptr;

    std::vector<Figure> figures, memory;
    measure_load_and_release(large, runs, figures);
    measure_memory(directory_of_this_program() + "/bench_peak_memory", large, runs, memory);
    figures.insert(figures.begin() + 2, memory.begin(), memory.end());
    measure_repaint(million, fonts, runs, figures);
    const FindCase searches[] = {
        {"find", LARGE_DOCUMENT, FIND_WORD},
        {"find-absent", MILLION_DOCUMENT, FIND_WORD},
        {"find-absent2", LARGE_DOCUMENT, ABSENT_WORD},
    };
    for (const FindCase& search : searches)
        measure_find(data, search, runs, figures);
    free_fonts(&fonts);

    std::printf("median of %d runs; repaint with %s\n\n", runs,
                have_fonts ? "the fonts in FONTS/" : "blank fonts (no FONTS/)");
    return print_figures(figures, FigureColumns{19, 26, 28}) ? 0 : 1;
}
