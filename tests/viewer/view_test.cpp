// The screen view: after every way of moving the top line, the whole client area is compared
// pixel for pixel with the software raster's picture of the same document, position and size.
// Before each move the window's pixels are painted over behind its back, so a comparison also
// proves that the move made the window repaint itself through its message loop.
#include "gdi_objects.h"
#include "window_harness.h"

#include "render/line_renderer.h"
#include "support/scroll_cases.h"
#include "support/test_files.h"
#include "support/test_font.h"
#include "page/page_drawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr COLORREF STALE = RGB(255, 0, 255);

// The font files beside the test may be missing; the test font's glyphs are inked and tell
// each other apart. The destruction sequence frees them like loaded ones.
void use_test_fonts(HWND window) {
    FontSet& fonts = viewer_state().fonts;
    free_fonts(&fonts);
    make_test_fonts(&fonts);
    InvalidateRect(window, nullptr, TRUE);
}

// The main window showing the document at path from line 0, width x height pixels of client.
HWND open_view_of(const std::string& path, int width, int height) {
    HWND window = open_main_window(path.c_str());
    use_test_fonts(window);
    // After the load: a document without lines gets the range 0 ... 0, which hides the scroll
    // bar and so widens the client area.
    set_client_size(window, width, height);
    return window;
}

HWND open_view(int line_count, int width, int height) {
    return open_view_of(write_document("view.psr", line_count), width, height);
}

void make_stale(HWND window) {
    RECT client;
    GetClientRect(window, &client);
    HDC dc = GetDC(window);
    HBRUSH brush = CreateSolidBrush(STALE);
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    ReleaseDC(window, dc);
}

Raster stale_picture(HWND window) {
    RECT client;
    GetClientRect(window, &client);
    return make_raster(client.right, client.bottom, STALE);
}

// The window is at top and shows the view from there.
void check_view(HWND window, int top) {
    EXPECT_EQ(scroll_position(window), top);
    EXPECT_EQ(first_difference(read_client_pixels(window), expected_client(window, top)), "");
}

// The window is at top, has nothing to repaint and still shows the stale pixels.
void check_untouched(HWND window, int top) {
    EXPECT_EQ(scroll_position(window), top);
    EXPECT_FALSE(GetUpdateRect(window, nullptr, FALSE));
    EXPECT_EQ(first_difference(read_client_pixels(window), stale_picture(window)), "");
}

// The same once the queued messages, a repaint among them, have run.
void expect_view_at(HWND window, int top) {
    run_queued_messages(window);
    check_view(window, top);
}

void expect_untouched(HWND window, int top) {
    run_queued_messages(window);
    check_untouched(window, top);
}

// The 8 pixels of column c in pixel row y as a byte, ink (black) as 1, leftmost highest.
int ink_byte(const Raster& raster, int column, int y) {
    int value = 0;
    for (int px = 0; px < CELL_WIDTH; ++px)
        value = value << 1 |
                (raster.pixels[static_cast<size_t>(y) * raster.width + column * CELL_WIDTH + px] ==
                 COLOUR_BLACK);
    return value;
}

// Whether anything but the margin rule is inked in pixel rows [from, to).
bool only_the_rule_in_rows(const Raster& raster, int from, int to) {
    for (int y = from; y < to; ++y)
        for (int x = 0; x < raster.width; ++x)
            if ((raster.pixels[static_cast<size_t>(y) * raster.width + x] == COLOUR_BLACK) !=
                (x == MARGIN_RULE_X))
                return false;
    return true;
}

TEST(ScreenView, FourHundredPixelsShowTwentyOneLinesAndTheStatusOverTheLast) {
    // 80 columns of letters in font 0, so line 20 and the status share cells.
    std::string text;
    for (int i = 0; i < 30; ++i) {
        for (int c = 0; c < 80; ++c)
            text += static_cast<char>('a' + (i + c) % 26);
        text += "\r\n";
    }
    HWND window = open_view_of(write_temp_file("wide.txt", text), 640, 400);
    Raster view = read_client(window);
    EXPECT_EQ(first_difference(view, expected_client(window, 0)), "");

    // 400 / 19 = 21 lines at y = 0 ... 380; the 22nd, which would start at y = 399, is not
    // drawn. A test glyph's top row is its number, row 1 font 0's solid mark.
    EXPECT_EQ(ink_byte(view, 3, 0), 'a' + 3);
    EXPECT_EQ(ink_byte(view, 3, 380), 'a' + 23);
    EXPECT_EQ(ink_byte(view, 3, 399), 0);
    // "Строка: 0" takes columns 71 ... 79 from y = 381: its mark row 382 lies in line 20's
    // blank row 2, line 20's top row 380 above the status; both inks show in the cells.
    EXPECT_EQ(ink_byte(view, 75, 380), 'a' + (20 + 75) % 26);
    EXPECT_EQ(ink_byte(view, 75, 382), 0xFF);
    EXPECT_EQ(ink_byte(view, 70, 382), 0);
    EXPECT_TRUE(close_main_window(window));
}

TEST(ScreenView, EmptyDocumentShowsOnlyTheStatusForLineZeroAndTheRule) {
    HWND window = open_view(0, 640, 400);
    EXPECT_EQ(scroll_maximum(window), 0);
    Raster view = read_client(window);
    EXPECT_EQ(first_difference(view, expected_client(window, 0)), "");
    EXPECT_TRUE(only_the_rule_in_rows(view, 0, 381));
    EXPECT_EQ(ink_byte(view, 79, 381), '0'); // the last status cell, top row
    EXPECT_TRUE(close_main_window(window));
}

TEST(ScreenView, BottomOfAHundredLineDocumentIsAnEmptyPageWithTheStatusForLineHundred) {
    HWND window = open_view(100, 640, 400);
    make_stale(window);
    PostMessageA(window, WM_KEYDOWN, VK_END, 0);
    expect_view_at(window, 100);
    Raster view = read_client_pixels(window);
    EXPECT_TRUE(only_the_rule_in_rows(view, 0, 381));
    EXPECT_EQ(ink_byte(view, 77, 381), '1'); // "Строка: 100" in columns 69 ... 79
    EXPECT_EQ(ink_byte(view, 79, 381), '0');
    EXPECT_TRUE(close_main_window(window));
}

// One message to the window at position from; where the view is afterwards. 400 pixels show
// 21 lines, so a page step is 20. The keys and the wheel's notches are the shared table's
// (MovesAsTheSharedTableSays); these are the scroll bar's codes and the wheel's deltas.
struct Move {
    const char* what;
    int from;
    UINT message;
    WPARAM wparam;
    int to;
};

const Move MOVES[] = {
    {"wheel forward a little", 50, WM_MOUSEWHEEL, MAKEWPARAM(0, 1), 49},
    {"wheel forward far", 50, WM_MOUSEWHEEL, MAKEWPARAM(0, 32767), 49},
    {"wheel back far", 50, WM_MOUSEWHEEL, MAKEWPARAM(0, -32768), 51},
    {"wheel delta 0 counts as back", 50, WM_MOUSEWHEEL, MAKEWPARAM(0, 0), 51},
    {"scroll bar line up", 50, WM_VSCROLL, SB_LINEUP, 49},
    {"scroll bar line down", 50, WM_VSCROLL, SB_LINEDOWN, 51},
    {"scroll bar page up", 50, WM_VSCROLL, SB_PAGEUP, 30},
    {"scroll bar page down", 50, WM_VSCROLL, SB_PAGEDOWN, 70},
    {"scroll bar top", 50, WM_VSCROLL, SB_TOP, 0},
    {"scroll bar bottom", 50, WM_VSCROLL, SB_BOTTOM, 100},
    {"thumb track", 50, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 37), 37},
    {"thumb track to the end", 50, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 100), 100},
    // A small range's thumb is a signed 16-bit number: 0xFFFF is -1, pinned to the top.
    {"thumb track of 0xFFFF", 50, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 0xFFFF), 0},
};

TEST(ScreenView, EachMoveRepaintsTheViewAtItsNewPosition) {
    HWND window = open_view(100, 640, 400);
    for (const Move& move : MOVES) {
        SCOPED_TRACE(move.what);
        SetScrollPos(window, SB_VERT, move.from, TRUE);
        run_queued_messages(window);
        make_stale(window);
        // Posted, so the keys pass the loop's accelerator translation as typed ones do.
        PostMessageA(window, move.message, move.wparam, 0);
        expect_view_at(window, move.to);
    }
    EXPECT_TRUE(close_main_window(window));
}

// The moves of the table the browser's tests and the view model's take too, as the keys and
// the wheel give them to the window: every step, the clamps, and page steps at every client
// height, under one line's height too.
TEST(ScreenView, MovesAsTheSharedTableSays) {
    const std::map<std::string, std::pair<UINT, WPARAM>> messages = {
        {"line_up", {WM_KEYDOWN, VK_UP}},
        {"line_down", {WM_KEYDOWN, VK_DOWN}},
        {"page_up", {WM_KEYDOWN, VK_PRIOR}},
        {"page_down", {WM_KEYDOWN, VK_NEXT}},
        {"top", {WM_KEYDOWN, VK_HOME}},
        {"bottom", {WM_KEYDOWN, VK_END}},
        {"wheel_up", {WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA)}},
        {"wheel_down", {WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA)}},
    };
    std::vector<ScrollCase> cases = read_scroll_cases();
    ASSERT_GE(cases.size(), 10u);
    HWND window = nullptr;
    int32_t lines = -1;
    for (const ScrollCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.height) + " px, " + std::to_string(c.lines) + " lines, top " +
                     std::to_string(c.top) + ", " + c.move);
        if (c.lines != lines) {
            if (window) {
                EXPECT_TRUE(close_main_window(window));
            }
            window = open_view(c.lines, 640, c.height);
            lines = c.lines;
        }
        auto message = messages.find(c.move);
        ASSERT_NE(message, messages.end());
        set_client_size(window, 640, c.height);
        SetScrollPos(window, SB_VERT, c.top, TRUE);
        run_queued_messages(window);
        make_stale(window);
        PostMessageA(window, message->second.first, message->second.second, 0);
        expect_view_at(window, c.expected);
    }
    if (window) {
        EXPECT_TRUE(close_main_window(window));
    }
}

// Messages the view ignores: no position change and no repaint.
struct Ignored {
    const char* what;
    UINT message;
    WPARAM wparam;
};

const Ignored IGNORED[] = {
    {"Left", WM_KEYDOWN, VK_LEFT},
    {"Right", WM_KEYDOWN, VK_RIGHT},
    {"Space", WM_KEYDOWN, VK_SPACE},
    {"A", WM_KEYDOWN, 'A'},
    {"F1", WM_KEYDOWN, VK_F1},
    {"Delete", WM_KEYDOWN, VK_DELETE},
    {"thumb position", WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 10)},
    {"end scroll", WM_VSCROLL, SB_ENDSCROLL},
    {"unknown scroll code 9", WM_VSCROLL, MAKEWPARAM(9, 10)},
    {"unknown scroll code 0xFFFF", WM_VSCROLL, MAKEWPARAM(0xFFFF, 10)},
};

TEST(ScreenView, OtherKeysAndScrollCodesDoNothing) {
    HWND window = open_view(100, 640, 400);
    SetScrollPos(window, SB_VERT, 50, TRUE);
    run_queued_messages(window);
    for (const Ignored& ignored : IGNORED) {
        SCOPED_TRACE(ignored.what);
        make_stale(window);
        EXPECT_EQ(SendMessageA(window, ignored.message, ignored.wparam, 0), 0);
        expect_untouched(window, 50);
    }
    EXPECT_TRUE(close_main_window(window));
}

TEST(ScreenView, ErasingTheBackgroundErasesNothing) {
    HWND window = open_view(10, 640, 400);
    make_stale(window);
    HDC dc = GetDC(window);
    EXPECT_EQ(SendMessageA(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), 0);
    ReleaseDC(window, dc);
    expect_untouched(window, 0);
    EXPECT_TRUE(close_main_window(window));
}

// A real drag of the scroll bar's thumb by mouse input, so the scroll bar runs its own
// tracking loop and its tracking position (GetScrollInfo, SIF_TRACKPOS) is the genuine one.
// The thumb is pressed at its middle, moved to each screen row in turn and released; after
// each move has been handled, inside the tracking loop, step() runs with the tracking
// position. A message filter hook sees the loop's messages: when the move to the awaited row
// comes it posts a marker, which the loop fetches only after that move's SB_THUMBTRACK has
// been handled, and at the marker the next input is sent.
struct ThumbDrag {
    HWND window;
    POINT at;
    std::vector<int> rows;
    size_t next;
    bool awaiting_move;
    bool stalled;
    std::function<void(int track)> step;
};

ThumbDrag* active_drag = nullptr;
constexpr UINT DRAG_MARKER = WM_APP + 1;
constexpr UINT_PTR DRAG_WATCHDOG = 77;

void send_mouse(DWORD flags, POINT at) {
    // Absolute coordinates are 0 ... 65535 over the screen; rounded up so they come back as
    // exactly the pixel meant.
    int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = (at.x * 65536 + width - 1) / width;
    input.mi.dy = (at.y * 65536 + height - 1) / height;
    input.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &input, sizeof input);
}

int tracking_position(HWND window) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_TRACKPOS;
    GetScrollInfo(window, SB_VERT, &info);
    return info.nTrackPos;
}

void move_to_next_row(ThumbDrag& drag) {
    if (drag.next < drag.rows.size()) {
        drag.at.y = drag.rows[drag.next++];
        drag.awaiting_move = true;
        send_mouse(0, drag.at);
    } else {
        send_mouse(MOUSEEVENTF_LEFTUP, drag.at);
    }
}

LRESULT CALLBACK drag_filter(int code, WPARAM wparam, LPARAM lparam) {
    const MSG* message = reinterpret_cast<const MSG*>(lparam);
    ThumbDrag* drag = active_drag;
    if (code == MSGF_SCROLLBAR && drag) {
        if (message->message == WM_MOUSEMOVE && drag->awaiting_move &&
            message->pt.y == drag->at.y) {
            drag->awaiting_move = false;
            PostMessageA(drag->window, DRAG_MARKER, 0, 0);
        } else if (message->message == DRAG_MARKER) {
            drag->step(tracking_position(drag->window));
            move_to_next_row(*drag);
            return TRUE;
        } else if (message->message == WM_TIMER && message->wParam == DRAG_WATCHDOG) {
            // An awaited move that never comes would leave the loop waiting for ever.
            drag->stalled = true;
            drag->rows.clear();
            send_mouse(MOUSEEVENTF_LEFTUP, drag->at);
            return TRUE;
        }
    }
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

// The screen rows from the thumb's middle down to the bar's last row in steps of 7 pixels,
// then a few steps back up. Below the bar the scroll bar would hold the thumb where it is and
// send nothing.
std::vector<int> rows_down_and_back(HWND window, POINT* thumb) {
    SCROLLBARINFO bar{};
    bar.cbSize = sizeof bar;
    GetScrollBarInfo(window, OBJID_VSCROLL, &bar);
    thumb->x = (bar.rcScrollBar.left + bar.rcScrollBar.right) / 2;
    thumb->y = bar.rcScrollBar.top + (bar.xyThumbTop + bar.xyThumbBottom) / 2;
    std::vector<int> rows;
    for (int y = thumb->y + 7; y < bar.rcScrollBar.bottom; y += 7)
        rows.push_back(y);
    rows.push_back(bar.rcScrollBar.bottom - 1);
    for (int k = 0; k < 5; ++k)
        rows.push_back(rows.back() - 40);
    return rows;
}

// Drags the thumb along rows_down_and_back; false when the drag stalled.
bool drag_thumb(HWND window, std::function<void(int track)> step) {
    ThumbDrag drag{window, {}, {}, 0, false, false, std::move(step)};
    drag.rows = rows_down_and_back(window, &drag.at);
    active_drag = &drag;
    HHOOK hook = SetWindowsHookExA(WH_MSGFILTER, drag_filter, nullptr, GetCurrentThreadId());
    SetTimer(window, DRAG_WATCHDOG, 10000, nullptr);
    send_mouse(0, drag.at);
    run_queued_messages(window);
    send_mouse(MOUSEEVENTF_LEFTDOWN, drag.at);
    move_to_next_row(drag);
    run_queued_messages(window); // the press starts the scroll bar's tracking loop
    KillTimer(window, DRAG_WATCHDOG);
    UnhookWindowsHookEx(hook);
    active_drag = nullptr;
    EXPECT_EQ(GetCapture(), nullptr);
    return !drag.stalled && drag.next == drag.rows.size();
}

// The view follows the thumb while it moves, in a small document and in ones whose tracking
// positions do not fit the message's 16-bit thumb: above 32767 it would read as negative, above
// 65535 it loses its high bits. The release (SB_THUMBPOSITION, SB_ENDSCROLL) leaves the view
// where the last move put it.
TEST(ScreenView, ViewFollowsTheDraggedThumb) {
    for (int lines : {100, 40000, 100000}) {
        SCOPED_TRACE(std::to_string(lines) + " lines");
        HWND window = open_view(lines, 640, 400);
        std::vector<int> tracks;
        bool completed = drag_thumb(window, [&](int track) {
            SCOPED_TRACE("tracking position " + std::to_string(track));
            tracks.push_back(track);
            // The repaint the move asked for, which the loop would run once idle.
            UpdateWindow(window);
            check_view(window, track);
            make_stale(window);
        });
        ASSERT_TRUE(completed);
        // Down to the end of the range and part of the way back.
        ASSERT_GE(tracks.size(), 10u);
        EXPECT_EQ(*std::max_element(tracks.begin(), tracks.end()), lines);
        EXPECT_LT(tracks.back(), lines);
        EXPECT_GT(tracks.back(), 0);
        for (int above : {32767, 65535}) {
            if (lines <= above) continue;
            EXPECT_GE(std::count_if(tracks.begin(), tracks.end(),
                                    [&](int track) { return track > above && track < lines; }),
                      3)
                << "positions above " << above;
        }
        // The last step left the pixels stale; the release neither moved nor repainted.
        expect_untouched(window, tracks.back());
        EXPECT_TRUE(close_main_window(window));
    }
}

// A thumb message that no drag sent (its thumb is not the tracking position's low word) names
// a line by its 16 bits alone: above 65535 lines that cannot be the line meant, so it is
// ignored, without a move or a repaint; in a smaller document it is followed.
TEST(ScreenView, ThumbMessagesWithoutADrag) {
    struct Case {
        int lines;
        WPARAM wparam;
        int to; // -1: ignored
    } cases[] = {
        {70000, MAKEWPARAM(SB_THUMBTRACK, 500), -1},
        {70000, MAKEWPARAM(SB_THUMBPOSITION, 500), -1},
        {40000, MAKEWPARAM(SB_THUMBTRACK, 39000), 39000},
        {40000, MAKEWPARAM(SB_THUMBTRACK, 500), 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lines) + " lines, thumb " + std::to_string(HIWORD(c.wparam)));
        HWND window = open_view(c.lines, 640, 400);
        EXPECT_EQ(scroll_maximum(window), c.lines);
        SetScrollPos(window, SB_VERT, 123, TRUE);
        run_queued_messages(window);
        make_stale(window);
        SendMessageA(window, WM_VSCROLL, c.wparam, 0);
        if (c.to < 0)
            expect_untouched(window, 123);
        else
            expect_view_at(window, c.to);
        EXPECT_TRUE(close_main_window(window));
    }
}

// Before any document is loaded the scroll range is that of the empty document, so End stays
// on line 0 and the status says so.
TEST(ScreenView, EndBeforeAnyLoadStaysOnLineZero) {
    HWND window = open_main_window();
    use_test_fonts(window);
    set_client_size(window, 640, 400);
    EXPECT_EQ(scroll_maximum(window), 0);
    make_stale(window);
    PostMessageA(window, WM_KEYDOWN, VK_END, 0);
    expect_view_at(window, 0);
    EXPECT_EQ(ink_byte(read_client_pixels(window), 79, 381), '0'); // "Строка: 0"
    EXPECT_TRUE(close_main_window(window));
}

TEST(ScreenView, RepaintsLeaveNoGdiObjectBehind) {
    // The count sees one object more while one is made.
    DWORD before = gdi_object_count();
    HBRUSH brush = CreateSolidBrush(STALE);
    EXPECT_EQ(gdi_object_count(), before + 1);
    DeleteObject(brush);

    HWND window = open_view(100, 640, 400);
    SetScrollPos(window, SB_VERT, 40, TRUE);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    DWORD after_first = gdi_object_count();
    for (int repaint = 2; repaint <= 1000; ++repaint)
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(gdi_object_count(), after_first);
    EXPECT_EQ(first_difference(read_client_pixels(window), expected_client(window, 40)), "");
    EXPECT_TRUE(close_main_window(window));
}

TEST(ScreenView, EveryRepaintMeasuresTheScreenForPrinting) {
    HDC screen = GetDC(nullptr);
    int ppmm_x = GetDeviceCaps(screen, HORZRES) / GetDeviceCaps(screen, HORZSIZE);
    int ppmm_y = GetDeviceCaps(screen, VERTRES) / GetDeviceCaps(screen, VERTSIZE);
    ReleaseDC(nullptr, screen);
    HWND window = open_view(10, 640, 400);
    ViewerState& state = viewer_state();
    for (int repaint = 0; repaint < 2; ++repaint) {
        state.ppmm_x = state.ppmm_y = -1;
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        EXPECT_EQ(state.ppmm_x, ppmm_x);
        EXPECT_EQ(state.ppmm_y, ppmm_y);
    }
    EXPECT_TRUE(close_main_window(window));
}

} // namespace
