// The repaint figure on GDI: the real main window showing the million-line benchmark document,
// repainted whole (WM_PAINT: off-screen page, glyph surfaces, the view, one copy to the window)
// at the last full page of text and at position 0, side by side in one run; and past the last
// line, a blank page, at the document's last position. A Windows program, not a test;
// bench/wine/run.sh runs it under Wine.
//
// Usage: pisarel_gdi_bench DOCUMENT [RUNS]
#include "../bench_support.h"
#include "viewer/viewer_state.h"
#include "viewer/window.h"
#include "window_harness.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int MILLION_LINES = 1000000;
constexpr double TARGET = 1.1;
constexpr double BLANK_TARGET = 1.5;
// Smaller than Xvfb's 1024 x 768 screen with the frame: Wine paints only the part of a window
// that is on the screen, and the whole page must reach it.
constexpr int CLIENT_WIDTH = 800;
constexpr int CLIENT_HEIGHT = 600;

void run_queued_messages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&message);
}

// Seconds per repaint at position top.
double time_repaints(HWND window, int top) {
    constexpr int REPAINTS = 50; // one repaint is too short to time alone
    SetScrollPos(window, SB_VERT, top, TRUE);
    run_queued_messages();
    auto start = Clock::now();
    for (int k = 0; k < REPAINTS; ++k)
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    GdiFlush();
    return std::chrono::duration<double>(Clock::now() - start).count() / REPAINTS;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: pisarel_gdi_bench DOCUMENT [RUNS]\n");
        return 2;
    }
    int runs = argc == 3 ? std::max(1, std::atoi(argv[2])) : 7;
    HINSTANCE instance = GetModuleHandleA(nullptr);
    register_main_window_class(instance);
    HWND window = create_main_window(instance, argv[1]);
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    run_queued_messages(); // the posted reload
    set_client_size(window, CLIENT_WIDTH, CLIENT_HEIGHT);

    int last = count_lines(&viewer_state().document);
    int last_page = std::max(0, last - CLIENT_HEIGHT / 19); // a page of 19-pixel lines
    bool have_fonts = viewer_state().fonts.fonts[0].glyphs != nullptr;
    std::vector<double> at_top, at_last_page, past_the_end;
    for (int run = 0; run < runs; ++run) {
        at_top.push_back(time_repaints(window, 0));
        at_last_page.push_back(time_repaints(window, last_page));
        past_the_end.push_back(time_repaints(window, last));
    }
    DestroyWindow(window);
    run_queued_messages();

    double top = median(at_top), page = median(at_last_page), end = median(past_the_end);
    bool million = last == MILLION_LINES;
    std::printf("median of %d runs; GDI repaint of a %d x %d client with %s\n\n", runs,
                CLIENT_WIDTH, CLIENT_HEIGHT,
                have_fonts ? "the fonts in FONTS/" : "blank fonts (no FONTS/)");
    std::string note = million ? "" : "the document is not a million lines";
    std::string floor = format("%.3f ms at line 0", top * 1e3);
    char measured[64];
    std::snprintf(measured, sizeof measured, "%.3f ms at line %d", page * 1e3, last_page);
    std::vector<Figure> figures;
    figures.push_back({"repaint-gdi", measured, floor, page / top, TARGET, false, note});
    std::snprintf(measured, sizeof measured, "%.3f ms at %d (blank)", end * 1e3, last);
    figures.push_back({"repaint-gdi-end", measured, floor, end / top, BLANK_TARGET, false, note});
    return print_figures(figures, FigureColumns{15, 26, 26}) ? 0 : 1;
}
