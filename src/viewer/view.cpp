// The screen view: the repaint, and moving the top line by scroll bar, keyboard and wheel.
#include "render/line_renderer.h"
#include "viewer/gdi_target.h"
#include "page/page_drawing.h"
#include "page/view_model.h"
#include "viewer/viewer_state.h"
#include "viewer/view.h"

// Whole pixels per millimetre, the remainder dropped: 1920 pixels over 508 mm give 3. A device
// that reports no size leaves the earlier value standing.
void measure_screen(ViewerState& state, HDC dc) {
    int size_x = GetDeviceCaps(dc, HORZSIZE), size_y = GetDeviceCaps(dc, VERTSIZE);
    if (size_x > 0) state.ppmm_x = GetDeviceCaps(dc, HORZRES) / size_x;
    if (size_y > 0) state.ppmm_y = GetDeviceCaps(dc, VERTRES) / size_y;
}

void on_paint(ViewerState& state, HWND window) {
    RECT client;
    GetClientRect(window, &client);
    int32_t width = client.right - client.left, height = client.bottom - client.top;
    // The scroll bar's position is the only record of the top line; the state holds no copy.
    int32_t top = GetScrollPos(window, SB_VERT);

    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    measure_screen(state, dc);

    // Drawn off screen and copied in one step, so the window never shows a half-drawn page.
    GdiPage page;
    make_gdi_page(&page, dc, state.fonts, width, height);
    // draw_view fills no background and WM_ERASEBKGND is swallowed, so without this the bitmap's
    // undefined pixels would show between the glyphs.
    FillRect(page.page.dc, &client, GetSysColorBrush(COLOR_WINDOW));
    draw_view(page.target, page.glyphs, state.document, top, width, height);
    BitBlt(dc, 0, 0, width, height, page.page.dc, 0, 0, SRCCOPY);
    release_gdi_page(&page);
    EndPaint(window, &paint);
}

void on_vscroll(HWND window, WORD code, WORD thumb) {
    RECT client;
    GetClientRect(window, &client);
    int32_t height = client.bottom - client.top;
    int minimum = 0, maximum = 0;
    GetScrollRange(window, SB_VERT, &minimum, &maximum);
    ViewModel view{GetScrollPos(window, SB_VERT), minimum, maximum, visible_lines(height)};

    int32_t position;
    switch (code) {
    case SB_LINEUP: position = scroll_target(view, SCROLL_LINE_UP); break;
    case SB_LINEDOWN: position = scroll_target(view, SCROLL_LINE_DOWN); break;
    case SB_PAGEUP: position = scroll_target(view, SCROLL_PAGE_UP); break;
    case SB_PAGEDOWN: position = scroll_target(view, SCROLL_PAGE_DOWN); break;
    case SB_THUMBTRACK: {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_TRACKPOS;
        bool tracked = GetScrollInfo(window, SB_VERT, &info) != 0;
        // On false the position may be unset, so nothing may move.
        if (!thumb_track_position(maximum, thumb, tracked, info.nTrackPos, &position)) return;
        break;
    }
    case SB_TOP: position = scroll_target(view, SCROLL_TOP); break;
    case SB_BOTTOM: position = scroll_target(view, SCROLL_BOTTOM); break;
    default: return;
    }
    // on_paint reads this position back, so storing it and invalidating the window is the whole
    // move.
    SetScrollPos(window, SB_VERT, position, TRUE);
    InvalidateRect(window, nullptr, TRUE);
}

void on_keydown(HWND window, WPARAM key) {
    WPARAM code;
    switch (key) {
    case VK_PRIOR: code = SB_PAGEUP; break;
    case VK_NEXT: code = SB_PAGEDOWN; break;
    case VK_END: code = SB_BOTTOM; break;
    case VK_HOME: code = SB_TOP; break;
    case VK_UP: code = SB_LINEUP; break;
    case VK_DOWN: code = SB_LINEDOWN; break;
    default: return;
    }
    // Keys go through the window procedure to on_vscroll, so they share the scroll bar's limits.
    // The thumb half of the parameter stays 0, which these codes ignore.
    SendMessageA(window, WM_VSCROLL, code, 0);
}

void on_mousewheel(HWND window, short delta) {
    // One line a message, whatever the size of the turn.
    SendMessageA(window, WM_VSCROLL, wheel_notch_lines(delta) < 0 ? SB_LINEUP : SB_LINEDOWN, 0);
}
