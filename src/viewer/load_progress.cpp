// Loading a document with a sign of life: once a load has run for a while, the share of the
// file read shows in the status band, and Esc or closing the window stops it. No message is
// dispatched while it runs, so no handler ever sees the half-built list.
#include "render/line_renderer.h"
#include "viewer/gdi_target.h"
#include "page/page_drawing.h"
#include "page/view_model.h"
#include "viewer/ui_texts.h"
#include "viewer/viewer_state.h"
#include "viewer/load_progress.h"
#include "document/document_loader.h"

namespace {

// How often a long load looks at the input and redraws its share.
constexpr DWORD CHECK_INTERVAL_MS = 50;

struct LoadWatch {
    HWND window;
    DWORD start;
    DWORD last_check;
    int64_t shown_share; // -1 until the band first shows
    ViewerState* state;
};

// Takes the input queued for the program's windows. Esc in any of them stops the load; Alt+F4
// in the main window, a press on its close button and a close posted to it (as another program
// or the taskbar does) stop it and close the window. Every other key and mouse message is
// dropped: it was aimed at a window that was not answering, and replayed after the load it
// would act on a view the user never saw. Other posted messages wait in the queue.
bool stop_asked(ViewerState& state, HWND window) {
    bool stop = false;
    MSG message;
    while (PeekMessageA(&message, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
        if (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE) stop = true;
        // Bit 29: Alt is held.
        if (message.message == WM_SYSKEYDOWN && message.wParam == VK_F4 &&
            (message.lParam & (1 << 29)) && message.hwnd == window)
            state.close_requested = true;
    }
    while (PeekMessageA(&message, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
    }
    while (PeekMessageA(&message, nullptr, WM_NCMOUSEMOVE, WM_NCXBUTTONDBLCLK, PM_REMOVE)) {
        if (message.message == WM_NCLBUTTONDOWN && message.wParam == HTCLOSE &&
            message.hwnd == window)
            state.close_requested = true;
    }
    while (PeekMessageA(&message, window, WM_CLOSE, WM_CLOSE, PM_REMOVE))
        state.close_requested = true;
    while (PeekMessageA(&message, window, WM_SYSCOMMAND, WM_SYSCOMMAND, PM_REMOVE)) {
        if ((message.wParam & 0xFFF0) == SC_CLOSE) state.close_requested = true;
    }
    return stop || state.close_requested;
}

// Draws the band off screen and copies it over the bottom 19 rows of the client area; the rest
// of the window keeps what it showed.
void show_share(LoadWatch& watch, uint32_t share) {
    RECT client;
    GetClientRect(watch.window, &client);
    int32_t width = client.right - client.left, height = client.bottom - client.top;
    HDC dc = GetDC(watch.window);
    GdiPage band;
    make_gdi_page(&band, dc, watch.state->fonts, width, LINE_HEIGHT);
    RECT area{0, 0, width, LINE_HEIGHT};
    FillRect(band.page.dc, &area, GetSysColorBrush(COLOR_WINDOW));
    draw_load_band(band.target, band.glyphs, share, width);
    BitBlt(dc, 0, height - LINE_HEIGHT, width, LINE_HEIGHT, band.page.dc, 0, 0, SRCCOPY);
    release_gdi_page(&band);
    ReleaseDC(watch.window, dc);
    watch.shown_share = share;
}

bool on_load_progress(void* context, uint64_t bytes_read, uint64_t file_size) {
    LoadWatch& watch = *static_cast<LoadWatch*>(context);
    DWORD now = GetTickCount();
    if (now - watch.start < watch.state->progress_delay_ms) return true;
    if (watch.shown_share >= 0 && now - watch.last_check < CHECK_INTERVAL_MS) return true;
    watch.last_check = now;
    if (stop_asked(*watch.state, watch.window)) return false;
    uint32_t share = load_share(bytes_read, file_size);
    if (share != watch.shown_share) show_share(watch, share);
    return true;
}

} // namespace

LoadResult load_with_progress(ViewerState& state, HWND window) {
    LoadWatch watch{window, GetTickCount(), 0, -1, &state};
    state.loading = true;
    LoadResult result = load_document(&state.document, state.file_name, on_load_progress, &watch);
    state.loading = false;
    return result;
}

LRESULT on_message_while_loading(ViewerState& state, HWND window, UINT message, WPARAM wparam,
                                 LPARAM lparam) {
    switch (message) {
    case WM_CLOSE: state.close_requested = true; return 0;
    case WM_SYSCOMMAND:
        // Another command (move, size, the window menu) would run a modal loop of its own.
        if ((wparam & 0xFFF0) == SC_CLOSE) state.close_requested = true;
        return 0;
    // The handlers' messages: the end of the load repaints the whole view anyway.
    case WM_PAINT:
    case WM_ERASEBKGND:
    case WM_KEYDOWN:
    case WM_COMMAND:
    case WM_VSCROLL:
    case WM_MOUSEWHEEL: return 0;
    }
    if (message == state.find_message) return 0;
    return DefWindowProcA(window, message, wparam, lparam);
}

void report_out_of_memory(HWND window, int32_t lines) {
    char text[256];
    wsprintfA(text, OUT_OF_MEMORY_FORMAT, static_cast<unsigned>(lines));
    MessageBoxA(window, text, MESSAGE_CAPTION, MB_OK | MB_ICONWARNING);
}
