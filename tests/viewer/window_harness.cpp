// The in-process window harness.
#include "window_harness.h"

#include "support/test_files.h"
#include "support/test_font.h"
#include "page/page_drawing.h"
#include "viewer/entry.h"
#include "viewer/window.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Loaded once, from the resources of the running executable, so the test program itself must
// contain MAINACCEL.
HACCEL accelerators() {
    static HACCEL table = LoadAcceleratorsA(GetModuleHandleA(nullptr), "MAINACCEL");
    return table;
}

} // namespace

namespace {

struct DialogSearch {
    HWND owner;
    std::vector<HWND> dialogs;
};

// Accepts any dialog-class window owned by the given one, whatever its purpose, and returns TRUE
// each time so that all of them are collected. The owner is compared, not the parent, since a
// dialog box is a top-level window.
BOOL CALLBACK collect_find_dialog(HWND candidate, LPARAM data) {
    auto* search = reinterpret_cast<DialogSearch*>(data);
    char name[16] = "";
    GetClassNameA(candidate, name, sizeof name);
    if (std::strcmp(name, "#32770") == 0 && GetWindow(candidate, GW_OWNER) == search->owner)
        search->dialogs.push_back(candidate);
    return TRUE;
}

} // namespace

std::vector<HWND> find_dialogs(HWND window) {
    DialogSearch search{window, {}};
    // Sees only windows of the calling thread, so call it from the thread that opened the main
    // window.
    EnumThreadWindows(GetCurrentThreadId(), collect_find_dialog, reinterpret_cast<LPARAM>(&search));
    return search.dialogs;
}

// Empties the queue without blocking. WM_QUIT is taken out and remembered while the loop goes on,
// so the messages behind it are still handled; after that only the return value tells that it
// came.
bool run_queued_messages(HWND window) {
    MSG message;
    bool alive = true;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            alive = false;
            continue;
        }
        route_message(viewer_state(), window, accelerators(), &message);
    }
    return alive;
}

// done() is tested again right after the messages are handled, so a condition they fulfil costs no
// further wait. The 20 ms limit on the wait lets done() depend on something that sends no message,
// such as time passing.
bool run_messages_until(HWND window, const std::function<bool()>& done) {
    DWORD start = GetTickCount();
    while (!done()) {
        // Only a bound for a failing test: each round waits for the next message.
        if (GetTickCount() - start > 10000) return false;
        run_queued_messages(window);
        if (done()) break;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return true;
}

HWND open_main_window(const char* start_name) {
    static bool registered = false;
    HINSTANCE instance = GetModuleHandleA(nullptr);
    // A window class can be registered only once per process under one name, so later calls skip
    // it. After a failure the flag stays false and the next call tries again.
    if (!registered) registered = register_main_window_class(instance) != 0;
    HWND window = create_main_window(instance, start_name);
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    // Handles what creating and showing the window left in the queue before a test looks at it.
    run_queued_messages(window);
    return window;
}

bool close_main_window(HWND window) {
    DestroyWindow(window);
    MSG message;
    // The destruction sequence posts the quit message.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        // Taking WM_QUIT out of the queue matters: left there, it would make run_queued_messages
        // report the end for the next window opened.
        if (message.message == WM_QUIT) return true;
        // The window is already destroyed, so messages are dispatched directly and not through
        // route_message, which takes that window.
        DispatchMessageA(&message);
    }
    return false;
}

void set_client_size(HWND window, int width, int height) {
    RECT frame{0, 0, width, height};
    // Allows for a menu bar of one row and not for a scroll bar. The rectangle grows outwards from
    // 0,0, so left and top may turn negative and the outer size is the difference of the edges.
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), TRUE,
                       static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE)));
    SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // The menu bar may wrap, or the scroll bar come and go: correct by what was got.
    for (int attempt = 0; attempt < 3; ++attempt) {
        RECT client;
        GetClientRect(window, &client);
        // If 400 was asked for and a 17 pixel scroll bar leaves 383, dw is 17 and the window is
        // widened by that much. A third correction is not checked again.
        int dw = width - client.right, dh = height - client.bottom;
        if (dw == 0 && dh == 0) break;
        RECT window_rect;
        GetWindowRect(window, &window_rect);
        SetWindowPos(window, nullptr, 0, 0, window_rect.right - window_rect.left + dw,
                     window_rect.bottom - window_rect.top + dh, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    UpdateWindow(window);
    run_queued_messages(window);
}

Raster read_client(HWND window) {
    run_queued_messages(window);
    // RDW_UPDATENOW paints before the call returns, so the pixels read next belong to the current
    // state.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    return read_client_pixels(window);
}

Raster read_dc_pixels(HDC source, int x, int y, int width, int height) {
    Raster raster = make_raster(width, height, 0);
    // An empty client area, as a minimised window has, ends here, since a bitmap section cannot
    // have a zero size.
    if (raster.width == 0 || raster.height == 0) return raster;
    HDC memory = CreateCompatibleDC(source);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = raster.width;
    info.bmiHeader.biHeight = -raster.height; // top-down
    info.bmiHeader.biPlanes = 1;
    // At 32 bits a pixel the rows need no padding, so one index can run through the bitmap and
    // raster.pixels alike.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(source, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = SelectObject(memory, section);
    BitBlt(memory, 0, 0, raster.width, raster.height, source, x, y, SRCCOPY);
    // GDI may hold drawing calls back in a batch; without the flush the bits could be read before
    // the copy is done.
    GdiFlush();
    const auto* pixels = static_cast<const uint32_t*>(bits);
    for (size_t i = 0; i < raster.pixels.size(); ++i) {
        uint32_t rgb = pixels[i]; // a DIB pixel is 0x00RRGGBB, a COLORREF 0x00BBGGRR
        // Swaps the outer bytes and keeps the middle one: 0x00112233 becomes 0x00332211.
        raster.pixels[i] = ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
    }
    // A bitmap cannot be deleted while selected into a DC, so the old one goes back first. The
    // bits go with the section, which is why the pixels are copied before this.
    SelectObject(memory, previous);
    DeleteObject(section);
    DeleteDC(memory);
    return raster;
}

// Reads what is there, without handling messages or repainting as read_client does.
Raster read_client_pixels(HWND window) {
    RECT client;
    GetClientRect(window, &client);
    HDC window_dc = GetDC(window);
    Raster raster = read_dc_pixels(window_dc, 0, 0, client.right, client.bottom);
    ReleaseDC(window, window_dc);
    return raster;
}

// Fonts and document come from this process's viewer state, but top comes from the caller, so a
// test states the scroll position it expects.
Raster expected_client(HWND window, int32_t top) {
    RECT client;
    GetClientRect(window, &client);
    return expected_view(viewer_state().fonts, viewer_state().document, top, client.right,
                         client.bottom);
}

Raster expected_view(const FontSet& fonts, const LineList& document, int32_t top, int width,
                     int height) {
    return raster_picture(fonts, width, height, GetSysColor(COLOR_WINDOW),
                          [&](const DrawTarget& target, const GlyphSurfaces& glyphs) {
                              draw_view(target, glyphs, document, top, width, height);
                          });
}

void press_key(BYTE key, BYTE modifier) {
    INPUT input[4]{};
    const WORD keys[4] = {modifier, key, key, modifier};
    UINT count = 0;
    // The first two entries are presses and the last two releases, so the modifier is held around
    // the key. With VK_CONTROL four events are sent; with modifier 0 its two entries are skipped
    // and two remain.
    for (int i = 0; i < 4; ++i) {
        if (keys[i] == 0) continue;
        input[count].type = INPUT_KEYBOARD;
        input[count].ki.wVk = keys[i];
        input[count].ki.dwFlags = i < 2 ? 0 : KEYEVENTF_KEYUP;
        ++count;
    }
    SendInput(count, input, sizeof(INPUT));
}

void press_with_ctrl(BYTE key) {
    press_key(key, VK_CONTROL);
}

int scroll_position(HWND window) {
    return GetScrollPos(window, SB_VERT);
}

int scroll_maximum(HWND window) {
    int minimum = 0, maximum = 0;
    GetScrollRange(window, SB_VERT, &minimum, &maximum);
    // This is the end of the range, not the furthest position: with a page size set, a bar with
    // maximum 99 and page 20 stops at 80.
    return maximum;
}

std::string write_document(const std::string& name, int line_count) {
    std::string text;
    for (int i = 0; i < line_count; ++i) {
        text += "\xFF" + std::to_string(i % 10) + "Line " + std::to_string(i) + "\t\xFF_";
        text += "\xAF\xE0\xA8\xAC\xA5\xE0\xFF.\r\n"; // пример
    }
    return write_temp_file(name, text);
}
