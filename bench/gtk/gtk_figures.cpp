// The native viewer's figures, each a ratio against a floor measured in the same run:
//   start  the program started on a document to its first painted picture of it, against the
//          half second it must stay under and against the Wine launcher's first start (the
//          Windows program, with the locale and the Wine prefix made first); against the
//          launcher's second start beside it as a peer;
//   load   the window's open of the 100 MB document, from the command to the loaded list (its
//          loader thread, the window's main loop), against the core's own load of the file,
//          under GSK's Cairo renderer, and under its GL renderer (Mesa's llvmpipe on the private
//          display, whose frames take CPUs the load would use) as a peer;
//   repaint the view at the last page of a million lines against the view at the top, through
//          the program's own paint path into a Cairo surface;
//   memory the program's resident memory with the 100 MB document open, above its own with a
//          small one, against the file's size.
//
//     pisarel_gtk_bench DATA VIEWER WINE_EXE WINE_START WORK RUNS
#include "bench_support.h"
#include "documents.h"

#include "document/document_loader.h"
#include "gtk/gtk_viewer.h"
#include "page/view_model.h"
#include "render/line_renderer.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A picture is painted when the window has shown it unchanged this long.
constexpr double STEADY_SECONDS = 1.0;

// Windows come and go while they are looked at (a start's own helper windows, one that has just
// closed): a request about one that has gone is no failure.
int ignore_x_error(Display*, XErrorEvent*) {
    return 0;
}

std::string window_name(Display* display, Window window) {
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom net_name = XInternAtom(display, "_NET_WM_NAME", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string name;
    if (XGetWindowProperty(display, window, net_name, 0, 1024, False, utf8, &type, &format, &count,
                           &after, &data) == Success &&
        data) {
        name.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
        return name;
    }
    char* plain = nullptr;
    if (XFetchName(display, window, &plain) && plain) {
        name = plain;
        XFree(plain);
    }
    return name;
}

// The mapped top-level window of that title, or 0.
Window find_window(Display* display, const std::string& title) {
    Window root = DefaultRootWindow(display), parent, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count)) return 0;
    for (unsigned k = 0; k < count && !found; ++k) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[k], &attributes)) continue;
        if (attributes.map_state == IsViewable && attributes.width > 100 &&
            window_name(display, children[k]) == title)
            found = children[k];
    }
    if (children) XFree(children);
    return found;
}

// The window's pixels as the screen shows them (a window drawn with OpenGL reads back black
// from itself), as a hash.
size_t frame_hash(Display* display, Window window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return 0;
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, attributes.width,
                              attributes.height, AllPlanes, ZPixmap);
    if (!image) return 0;
    size_t hash = std::hash<std::string_view>{}(std::string_view(
        image->data, static_cast<size_t>(image->bytes_per_line) * attributes.height));
    XDestroyImage(image);
    return hash;
}

pid_t spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& extra) {
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> env_text(extra);
    for (char** e = environ; *e; ++e)
        env_text.push_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env_text)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A group of its own, so that Wine's processes end with it.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return pid;
}

long long resident_bytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atoll(line.c_str() + 6) * 1024;
    return 0;
}

struct Start {
    double seconds = 0;     // to the first frame of the picture the window settled on
    long long resident = 0; // the program's resident memory then
    bool ok = false;
};

// Starts the program and watches for its window; ends it again once its picture has settled.
Start measure_start(Display* display, const std::vector<std::string>& arguments,
                    const std::vector<std::string>& env, const std::string& title, double timeout) {
    Start start;
    Clock::time_point t0 = Clock::now();
    pid_t pid = spawn(arguments, env);
    if (pid < 0) return start;
    Window window = 0;
    size_t last = 0;
    double last_change = 0;
    while (seconds_since(t0) < timeout) {
        if (!window) window = find_window(display, title);
        if (window) {
            size_t hash = frame_hash(display, window);
            double now = seconds_since(t0);
            if (hash != last) {
                last = hash;
                last_change = now;
            } else if (now - last_change >= STEADY_SECONDS) {
                start.seconds = last_change;
                start.resident = resident_bytes(pid);
                start.ok = true;
                break;
            }
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    kill(-pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    return start;
}

std::string base_name(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string native_title(const std::string& document) {
    return base_name(document) + " — Pisarel Viewer";
}

// The core's load of the file, in seconds.
double core_load(const std::string& path) {
    LineList list{nullptr};
    Clock::time_point t0 = Clock::now();
    load_document(&list, path.c_str());
    double seconds = seconds_since(t0);
    free_lines(&list);
    return seconds;
}

// One repaint of the view at top, 800 x 600, into a Cairo image surface.
double repaint(GtkViewer& viewer, cairo_t* cr, int32_t top, int repeats) {
    viewer.top = top;
    Clock::time_point t0 = Clock::now();
    for (int k = 0; k < repeats; ++k)
        paint_view(viewer, cr, 800, 600, 1);
    return seconds_since(t0) / repeats;
}

void load_font_files(FontSet* fonts, const std::string& folder) {
    for (int n = 0; n < FONT_COUNT; ++n) {
        fonts->fonts[n].file_name = FONT_FILE_NAMES[n];
        load_font(&fonts->fonts[n], (folder + "/" + FONT_FILE_NAMES[n]).c_str());
    }
}

// The window opening path under a renderer, and the core's load of it, in turn: a round of
// each first, not counted (the first load of a process also brings its memory in), then the
// two in turn, each round in the other order.
void window_loads(GtkViewer& viewer, const char* renderer, const std::string& path, int runs,
                  std::vector<double>* opens, std::vector<double>* loads) {
    g_setenv("GSK_RENDERER", renderer, TRUE);
    build_window(viewer);
    gtk_window_present(GTK_WINDOW(viewer.window));
    for (int k = 0; k < 20; ++k)
        g_main_context_iteration(nullptr, FALSE);
    for (int round = -1; round < runs; ++round) {
        double open = 0, load = 0;
        for (int k = 0; k < 2; ++k) {
            if ((k == 0) == (round % 2 == 0)) {
                load = core_load(path);
                continue;
            }
            Clock::time_point t0 = Clock::now();
            open_document(viewer, path, false);
            while (viewer.loading)
                g_main_context_iteration(nullptr, TRUE);
            open = seconds_since(t0);
            // What the open left to do after the load (the recent list's entry, the picture)
            // is done before the next round, which starts with a quiet window.
            flush_recent();
            while (g_main_context_pending(nullptr))
                g_main_context_iteration(nullptr, FALSE);
            // Each load starts with no document held, as the window's own does.
            free_lines(&viewer.document);
            viewer.line_count = 0;
        }
        if (round < 0) continue;
        opens->push_back(open);
        loads->push_back(load);
    }
    close_viewer(viewer);
    while (g_main_context_pending(nullptr))
        g_main_context_iteration(nullptr, FALSE);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr, "usage: pisarel_gtk_bench DATA VIEWER WINE_EXE WINE_START WORK "
                             "RUNS\n");
        return 2;
    }
    const std::string data = argv[1], viewer_program = argv[2], wine_exe = argv[3],
                      wine_start = argv[4], work = argv[5];
    const int runs = std::max(1, std::atoi(argv[6]));
    const std::string large = data + "/" + LARGE_DOCUMENT;
    const std::string million = data + "/" + MILLION_DOCUMENT;
    const std::string letter = std::string(PISAREL_SOURCE_DIR) + "/examples/sample.psr";
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "pisarel_gtk_bench: no display\n");
        return 1;
    }
    XSetErrorHandler(ignore_x_error);

    // First, before any program has started and ended (memory a program gives back is slow to
    // touch again for a while): the window's own open of the large document and the core's load
    // of it, in turn, under each of GSK's renderers.
    GtkViewer& viewer = gtk_viewer();
    load_font_files(&viewer.fonts, std::string(PISAREL_SOURCE_DIR) + "/FONTS");
    make_glyph_surfaces(&viewer.glyphs, viewer.fonts);
    viewer.zoom = 1;
    viewer.progress_delay_ms = PROGRESS_DELAY_MS;
    g_set_prgname("pisarel-viewer");
    g_set_application_name("Pisarel Viewer");
    std::vector<double> opens, loads, gl_opens, gl_loads;
    if (gtk_init_check()) {
        load_print_settings(viewer);
        window_loads(viewer, "cairo", large, runs, &opens, &loads);
        window_loads(viewer, "gl", large, runs, &gl_opens, &gl_loads);
    }

    // The paint path at the top and at the last page of a million lines, in turn.
    load_document(&viewer.document, million.c_str());
    viewer.line_count = count_lines(&viewer.document);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 800, 600);
    cairo_t* cr = cairo_create(surface);
    const int32_t last_page = viewer.line_count - visible_lines(600) + 1;
    std::vector<double> at_top, at_end;
    for (int round = 0; round < runs; ++round) {
        at_top.push_back(repaint(viewer, cr, 0, 200));
        at_end.push_back(repaint(viewer, cr, last_page, 200));
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);

    std::vector<double> starts, memory;
    struct stat file;
    stat(large.c_str(), &file);
    bool all_ok = true;
    for (int round = 0; round < runs; ++round) {
        Start small =
            measure_start(display, {viewer_program, letter}, {}, native_title(letter), 30);
        Start big = measure_start(display, {viewer_program, large}, {}, native_title(large), 60);
        all_ok = all_ok && small.ok && big.ok;
        starts.push_back(small.seconds);
        memory.push_back(double(big.resident - small.resident) / double(file.st_size));
    }

    // The Wine launcher, once from nothing and once more with what the first start made.
    const std::string wine_data = work + "/wine-user";
    mkdir(wine_data.c_str(), 0755);
    const std::string wine_title = "Pisarel Viewer " PISAREL_VERSION_TEXT;
    Start wine_first = measure_start(display, {"sh", wine_start, wine_data, wine_exe, letter}, {},
                                     wine_title, 180);
    Start wine_second =
        measure_start(display, {"sh", wine_start, wine_data, wine_exe, letter}, {}, wine_title, 60);
    pid_t ender = spawn({"env", "WINEPREFIX=" + wine_data + "/wine", "wineserver", "-k"}, {});
    if (ender > 0) waitpid(ender, nullptr, 0);

    const double start = median(starts);
    std::vector<Figure> figures;
    const char* not_run = all_ok ? "" : "a window never settled";
    figures.push_back({"start to a painted document", format("%.3f s", start), "0.5 s budget",
                       start / 0.5, 1.0, false, not_run});
    figures.push_back({"start, against Wine's first", format("%.3f s", start),
                       format("%.2f s", wine_first.seconds), start / wine_first.seconds, 0.05,
                       false, wine_first.ok ? "" : "Wine's window never settled"});
    figures.push_back({"start, against Wine's second",
                       format("%.3f s", start),
                       format("%.2f s", wine_second.seconds),
                       start / wine_second.seconds,
                       0,
                       false,
                       wine_second.ok ? "" : "Wine's window never settled",
                       {},
                       true});
    figures.push_back({"load of 100 MB, against the core's", format("%.3f s", median(opens)),
                       format("%.3f s", median(loads)),
                       median(loads) > 0 ? median(opens) / median(loads) : 0, 1.1, false,
                       opens.empty() ? "no window" : "", round_ratios(opens, loads)});
    figures.push_back({"the same under GL (llvmpipe)", format("%.3f s", median(gl_opens)),
                       format("%.3f s", median(gl_loads)),
                       median(gl_loads) > 0 ? median(gl_opens) / median(gl_loads) : 0, 0, false,
                       gl_opens.empty() ? "no window" : "", round_ratios(gl_opens, gl_loads),
                       true});
    figures.push_back({"repaint at the last page of 1M lines",
                       format("%.3f ms", median(at_end) * 1000),
                       format("%.3f ms", median(at_top) * 1000), median(at_end) / median(at_top),
                       1.1, false, "", round_ratios(at_end, at_top)});
    figures.push_back({"memory above the baseline, 100 MB",
                       format("%.0f MB", median(memory) * double(file.st_size) / 1e6),
                       format("%.0f MB", double(file.st_size) / 1e6), median(memory), 1.3, false,
                       not_run, memory});
    bool pass = print_figures(figures, FigureColumns{37, 12, 12});
    XCloseDisplay(display);
    return pass ? 0 : 1;
}
