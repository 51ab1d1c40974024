// The converter's figures: txt of the large document against writing its text (cat) and
// loading, with iconv beside it; pdf of a document of 1,000 pages against cups-filters'
// texttopdf; the peak memory of the large document's PDF against its size; PNG of 100 pages
// against Ghostscript's pngmono of their PDF; and a batch of 1,000 small documents on every CPU
// the process may use against converting them one at a time. Each is the median of several
// rounds, each round measuring the figure and its floor in turn, and the table gives the spread
// of the rounds' ratios.
//
// Usage: pisarel_convert_bench DATA_DIRECTORY CONVERTER [RUNS]
// The data directory holds what bench_documents wrote; the inputs of the pdf, png and batch
// figures are cut from its million-line document.
#include "bench_support.h"
#include "child_process.h"
#include "documents.h"

#include "convert/convert_options.h"
#include "convert/convert_pages.h"
#include "convert/txt/convert_txt.h"
#include "document/line_list.h"
#include "document/document_loader.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sched.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int PAGE_LINES = 52; // a page at the converter's default layout
constexpr int PDF_PAGES = 1000;
constexpr int PNG_PAGES = 100;
constexpr int SMALL_DOCUMENTS = 1000;
constexpr int SMALL_LINES = 40; // one page each
constexpr const char* TEXTTOPDF = "/usr/lib/cups/filter/texttopdf";

std::string shell_quoted(const std::string& path) {
    return "'" + path + "'";
}

// A shell command's wall time; its output goes where the command sends it.
double time_shell(const std::string& command, bool* ok) {
    ChildResult child = run_child({"sh", "-c", command}, {});
    if (!child.started || child.exit_status != 0) *ok = false;
    return child.seconds;
}

long long file_size(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

// The first count lines of the million-line document, or of its lines from line first on.
std::string lines_of(const std::string& text, size_t* at, int count) {
    size_t from = *at;
    for (int i = 0; i < count && *at < text.size(); ++i)
        *at = text.find('\n', *at) + 1;
    return text.substr(from, *at - from);
}

void make_inputs(const std::string& data) {
    std::ifstream million(data + "/" + MILLION_DOCUMENT, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(million)), std::istreambuf_iterator<char>());
    size_t at = 0;
    std::ofstream(data + "/pages.psr", std::ios::binary)
        << lines_of(text, &at, PAGE_LINES * PDF_PAGES);
    fs::create_directories(data + "/small");
    for (int i = 0; i < SMALL_DOCUMENTS; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/small/%04d.psr", i);
        std::ofstream(data + name, std::ios::binary) << lines_of(text, &at, SMALL_LINES);
    }
}

// The whole command (load, convert, write the file) against the floor of writing its output
// (cat of the same UTF-8 text into a new file), with iconv beside it as a peer; the command
// against loading; and the conversion alone, of the loaded document to /dev/null, against
// loading. Every round measures each of them once, in turn.
void txt_figures(const std::string& data, const std::string& converter, int runs,
                 std::vector<Figure>& figures) {
    std::string large = data + "/" + LARGE_DOCUMENT;
    std::string out = data + "/large.txt";
    std::string convert = shell_quoted(converter) + " --to txt --force -o " + shell_quoted(out) +
                          " " + shell_quoted(large) + " 2>/dev/null";
    std::string utf8 = data + "/large.utf8";
    std::string cat_out = data + "/large.cat";
    std::string cat = "cat " + shell_quoted(utf8) + " > " + shell_quoted(cat_out);
    std::string iconv_out = data + "/large.iconv";
    std::string iconv =
        "iconv -f CP866 -t UTF-8 " + shell_quoted(large) + " > " + shell_quoted(iconv_out);
    bool ok = true;
    // The command's own output is the text cat copies: the same bytes the command writes.
    time_shell(convert, &ok);
    if (std::rename(out.c_str(), utf8.c_str()) != 0) ok = false;
    time_shell(cat, &ok); // cat's and iconv's own files into the page cache
    time_shell(iconv, &ok);
    FILE* null = std::fopen("/dev/null", "wb");
    std::vector<double> commands, cats, iconvs, loads, conversions;
    for (int run = 0; run < runs; ++run) {
        // A load that is not timed comes first. The memory the last round freed the host may
        // have taken back meanwhile (this kind of virtual machine gives freed memory back every
        // two seconds), and touching such memory again made a load 5-10 times as slow; the
        // timed load gets memory touched just before.
        LineList warm{nullptr};
        load_document(&warm, large.c_str());
        free_lines(&warm);
        LineList list{nullptr};
        auto start = Clock::now();
        load_document(&list, large.c_str());
        loads.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        start = Clock::now();
        if (!null || !write_text(null, &list, false, false)) ok = false;
        conversions.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        free_lines(&list);
        // Each command writes a new file: its last output is removed just before it, outside
        // the timing, so that no side pays for freeing 180 MB of an old file.
        std::remove(out.c_str());
        commands.push_back(time_shell(convert, &ok));
        std::remove(cat_out.c_str());
        cats.push_back(time_shell(cat, &ok));
        std::remove(iconv_out.c_str());
        iconvs.push_back(time_shell(iconv, &ok));
    }
    if (null) std::fclose(null);
    double t = median(commands), f = median(cats), i = median(iconvs), l = median(loads),
           c = median(conversions);
    std::string note = ok ? "" : "a command failed";
    std::string command = format("command %.1f ms", t * 1e3);
    figures.push_back(Figure{"txt", command, format("cat of its UTF-8 %.1f ms", f * 1e3), t / f,
                             1.5, false, note, round_ratios(commands, cats)});
    figures.push_back(Figure{"txt/iconv", command, format("iconv %.1f ms", i * 1e3), t / i, 0.0,
                             false, note, round_ratios(commands, iconvs), true});
    figures.push_back(Figure{"txt/load", command, format("load %.1f ms", l * 1e3), t / l, 2.0,
                             false, note, round_ratios(commands, loads)});
    figures.push_back(Figure{"txt conv", format("write_text %.1f ms", c * 1e3),
                             format("load %.1f ms", l * 1e3), c / l, 2.0, false, note,
                             round_ratios(conversions, loads)});
}

Figure pdf_against_texttopdf(const std::string& data, const std::string& converter, int runs,
                             Figure* size) {
    std::string pages = data + "/pages.psr";
    std::string utf8 = data + "/pages.utf8";
    std::string ours = data + "/pages.pdf";
    std::string theirs = data + "/pages-texttopdf.pdf";
    bool ok = true;
    time_shell("iconv -f CP866 -t UTF-8 " + shell_quoted(pages) + " > " + shell_quoted(utf8), &ok);
    std::string convert = shell_quoted(converter) + " --to pdf --force -o " + shell_quoted(ours) +
                          " " + shell_quoted(pages) + " 2>/dev/null";
    // Without CHARSET texttopdf reads its input as Latin-1 and sets it in a Courier it does not
    // embed: its pages are gibberish, made in half the time.
    std::string texttopdf = "CHARSET=utf-8 " + std::string(TEXTTOPDF) + " 1 bench pages 1 '' " +
                            shell_quoted(utf8) + " > " + shell_quoted(theirs) + " 2>/dev/null";
    std::vector<double> converts, references;
    for (int run = 0; run < runs; ++run) {
        converts.push_back(time_shell(convert, &ok));
        references.push_back(time_shell(texttopdf, &ok));
    }
    double t = median(converts), r = median(references);
    long long our_bytes = file_size(ours), their_bytes = file_size(theirs);
    std::string note = ok ? "" : "a command failed";
    *size = Figure{"pdf size",
                   format("%.2f MB", double(our_bytes) / 1e6),
                   format("texttopdf %.2f MB", double(their_bytes) / 1e6),
                   double(our_bytes) / double(their_bytes),
                   0.5,
                   false,
                   note};
    return Figure{"pdf",
                  format("%.0f ms, 1000 pages", t * 1e3),
                  format("texttopdf %.0f ms", r * 1e3),
                  t / r,
                  0.5,
                  false,
                  note,
                  round_ratios(converts, references)};
}

// The CPUs this process may run on: on a machine shared by pinning (taskset, a container's
// cpuset) fewer than it has, and a batch on more workers than that only takes turns.
int usable_cpus() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) > 0)
        return CPU_COUNT(&cpus);
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// The peak resident memory of the PDF of the large document, against the document's size:
// the pages are made while the file is written, so what the command holds beyond the loaded
// document is bounded. The target is 1.5 times the file and 64 MB, as a ratio to the file.
Figure pdf_memory(const std::string& data, const std::string& converter, int runs) {
    std::string large = data + "/" + LARGE_DOCUMENT;
    std::string out = data + "/large.pdf";
    double size = static_cast<double>(file_size(large));
    std::vector<double> peaks;
    std::string note;
    for (int run = 0; run < runs; ++run) {
        // exec: the shell becomes the converter, whose peak is measured, its words on
        // standard error (the lines the page cuts) kept out of the table.
        std::string command = "exec " + shell_quoted(converter) + " --to pdf --force -o " +
                              shell_quoted(out) + " " + shell_quoted(large) + " 2>/dev/null";
        ChildResult child = run_child({"sh", "-c", command}, {});
        if (!child.started || child.exit_status != 0 || child.peak_resident_bytes <= 0)
            note = "the command failed";
        peaks.push_back(static_cast<double>(child.peak_resident_bytes));
    }
    std::remove(out.c_str());
    double peak = median(peaks);
    std::vector<double> rounds;
    for (double each : peaks)
        rounds.push_back(each / size);
    return Figure{"pdf mem",
                  format("peak RSS %.1f MB, 25772 pages", peak / 1e6),
                  format("file %.1f MB", size / 1e6),
                  peak / size,
                  1.5 + 64e6 / size,
                  false,
                  note,
                  rounds};
}

Figure batch_against_one_at_a_time(const std::string& data, const std::string& converter,
                                   int runs) {
    int cores = usable_cpus();
    std::string out = data + "/small-pdf";
    auto command = [&](int jobs) {
        return shell_quoted(converter) + " --to pdf -j " + std::to_string(jobs) + " -r " +
               shell_quoted(data + "/small") + " -o " + shell_quoted(out) + " 2>/dev/null";
    };
    // The last run's outputs go before each run, outside its time: removing them is no part
    // of either rate.
    std::string remove = "rm -rf " + shell_quoted(out);
    bool ok = true;
    std::vector<double> ones, alls;
    for (int run = 0; run < runs; ++run) {
        time_shell(remove, &ok);
        ones.push_back(time_shell(command(1), &ok));
        time_shell(remove, &ok);
        alls.push_back(time_shell(command(cores), &ok));
    }
    double one = median(ones), all = median(alls);
    // The rate on all cores against cores times the rate of one file at a time.
    double ratio = one / all / cores;
    std::vector<double> rounds = round_ratios(ones, alls);
    for (double& r : rounds)
        r /= cores;
    return Figure{
        "batch",
        format("%.0f files/s on ", SMALL_DOCUMENTS / all) + std::to_string(cores) + " CPUs",
        format("one at a time %.0f files/s", SMALL_DOCUMENTS / one) + " x " + std::to_string(cores),
        ratio,
        0.7,
        true,
        ok ? "" : "a command failed",
        rounds};
}

// The PNG pages of the first 100 pages at the default layout against Ghostscript drawing our
// own PDF of them as one-bit PNGs at the same pixels: at the page bitmap's own scale, so every
// bitmap pixel is one of its pixels (its pictures are the whole paper, ours the area inside the
// margins that printing stretches the bitmap onto).
Figure png_against_ghostscript(const std::string& data, const std::string& converter, int runs) {
    std::ifstream pages(data + "/pages.psr", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(pages)), std::istreambuf_iterator<char>());
    size_t at = 0;
    std::string input = data + "/png-pages.psr", pdf = data + "/png-pages.pdf";
    std::ofstream(input, std::ios::binary) << lines_of(text, &at, PAGE_LINES * PNG_PAGES);
    bool ok = true;
    time_shell(shell_quoted(converter) + " --to pdf --force -o " + shell_quoted(pdf) + " " +
                   shell_quoted(input) + " 2>/dev/null",
               &ok);
    const ConvertOptions options = default_convert_options();
    PrintLayout layout = converter_layout(options);
    char resolution[64];
    std::snprintf(resolution, sizeof resolution, "-r%.6fx%.6f",
                  double(options.dpi) * layout.width / layout.dest.width,
                  double(options.dpi) * layout.height / layout.dest.height);
    std::string ours = data + "/png-ours", theirs = data + "/png-gs";
    std::string convert = shell_quoted(converter) + " --to png -o " +
                          shell_quoted(ours + "/page.png") + " " + shell_quoted(input) +
                          " 2>/dev/null";
    std::string ghostscript =
        "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pngmono " + std::string(resolution) +
        " -sOutputFile=" + shell_quoted(theirs + "/page-%04d.png") + " " + shell_quoted(pdf);
    // The last round's pictures go before each command, outside its time.
    std::string remove = "rm -rf " + shell_quoted(ours) + " " + shell_quoted(theirs) +
                         " && mkdir " + shell_quoted(theirs);
    std::vector<double> converts, references;
    for (int run = 0; run < runs; ++run) {
        time_shell(remove, &ok);
        converts.push_back(time_shell(convert, &ok));
        references.push_back(time_shell(ghostscript, &ok));
    }
    double t = median(converts), r = median(references);
    return Figure{"png",
                  format("%.0f ms, 100 pages", t * 1e3),
                  format("gs pngmono %.0f ms", r * 1e3),
                  t / r,
                  0.5,
                  false,
                  ok ? "" : "a command failed",
                  round_ratios(converts, references)};
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: pisarel_convert_bench DATA_DIRECTORY CONVERTER [RUNS]\n");
        return 2;
    }
    std::string data = argv[1], converter = argv[2];
    int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 7;
    make_inputs(data);

    std::vector<Figure> figures;
    Figure size;
    txt_figures(data, converter, runs, figures);
    figures.push_back(pdf_against_texttopdf(data, converter, runs, &size));
    figures.push_back(size);
    // Peak memory hardly varies between runs; three give its median.
    figures.push_back(pdf_memory(data, converter, std::min(runs, 3)));
    figures.push_back(png_against_ghostscript(data, converter, runs));
    figures.push_back(batch_against_one_at_a_time(data, converter, runs));

    std::printf("\nconverter, median of %d runs\n\n", runs);
    bool all_pass = print_figures(figures, FigureColumns{9, 30, 34});
    return all_pass ? 0 : 1;
}
