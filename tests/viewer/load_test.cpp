// Long loads in the real window: the share read shown in the status band, Esc and every way of
// closing the window stopping the load, the input and messages that come meanwhile, and the
// message box after a load that ran out of memory.
#include "dialog_driver.h"
#include "window_harness.h"

#include "support/test_files.h"
#include "render/line_renderer.h"
#include "support/test_font.h"
#include "page/page_drawing.h"
#include "viewer/ui_texts.h"
#include "document/test_knobs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int HEAD_LINES = 1000;
constexpr int TAIL_LINES = 10;

std::string numbered_lines(const char* word, int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += word + std::to_string(i) + "\r\n";
    return text;
}

// A 16 GiB document: real lines at its start and its end, zeros between them that the file
// system keeps as a hole, so the file takes no room and reads for seconds (2 GB of zeros from
// the page cache take the loader about half a second).
std::string write_huge_document() {
    std::string path = temp_path("huge.txt");
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE);
    std::string head = numbered_lines("head ", HEAD_LINES),
                tail = numbered_lines("tail ", TAIL_LINES);
    DWORD written = 0;
    WriteFile(file, head.data(), static_cast<DWORD>(head.size()), &written, nullptr);
    LARGE_INTEGER end;
    end.QuadPart = (int64_t(16) << 30) - static_cast<int64_t>(tail.size());
    SetFilePointerEx(file, end, nullptr, FILE_BEGIN);
    WriteFile(file, tail.data(), static_cast<DWORD>(tail.size()), &written, nullptr);
    CloseHandle(file);
    return path;
}

std::vector<std::string> head_lines() {
    std::vector<std::string> lines;
    for (int i = 0; i < HEAD_LINES; ++i)
        lines.push_back("head " + std::to_string(i));
    return lines;
}

void send_keys(std::vector<std::pair<WORD, bool>> keys) {
    std::vector<INPUT> input(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        input[i].type = INPUT_KEYBOARD;
        input[i].ki.wVk = keys[i].first;
        input[i].ki.dwFlags = keys[i].second ? 0 : KEYEVENTF_KEYUP;
    }
    SendInput(static_cast<UINT>(input.size()), input.data(), sizeof(INPUT));
}

void click_at(POINT at) {
    int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    INPUT input[2]{};
    for (int i = 0; i < 2; ++i) {
        input[i].type = INPUT_MOUSE;
        input[i].mi.dx = (at.x * 65536 + width - 1) / width;
        input[i].mi.dy = (at.y * 65536 + height - 1) / height;
        input[i].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE |
                              (i == 0 ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP);
    }
    SendInput(2, input, sizeof(INPUT));
}

// A screen point on the window's close button, found by the window's own hit testing.
POINT close_button(HWND window) {
    RECT frame;
    GetWindowRect(window, &frame);
    for (int y = frame.top; y < frame.top + 40; ++y)
        for (int x = frame.right - 1; x > frame.right - 80; --x)
            if (SendMessageA(window, WM_NCHITTEST, 0, MAKELPARAM(x, y)) == HTCLOSE) return {x, y};
    ADD_FAILURE() << "no close button";
    return {0, 0};
}

// The window's document, fonts and size for these tests, in front with the keyboard focus.
HWND open_load_window() {
    HWND window = open_main_window();
    FontSet& fonts = viewer_state().fonts;
    free_fonts(&fonts);
    make_test_fonts(&fonts);
    set_client_size(window, 640, 400);
    SetForegroundWindow(window);
    SetFocus(window);
    return window;
}

// While the window's thread loads, another thread watches the status band until it shows a
// share, then acts as the user or another program would. What it sends waits a few seconds at
// most: the window's thread answers only while it loads or runs its messages.
void send_briefly(HWND window, UINT message, WPARAM wparam) {
    DWORD_PTR result = 0;
    SendMessageTimeoutA(window, message, wparam, 0, SMTO_NORMAL, 5000, &result);
}

struct BandWatch {
    std::atomic<int> share{-1}; // the share first seen in the band
    std::thread thread;
};

void watch_band(BandWatch& watch, HWND window, const std::function<void()>& act) {
    RECT client;
    GetClientRect(window, &client);
    std::vector<Raster> bands;
    for (uint32_t share = 0; share <= 100; ++share)
        bands.push_back(raster_picture(viewer_state().fonts, client.right, LINE_HEIGHT,
                                       GetSysColor(COLOR_WINDOW),
                                       [&](const DrawTarget& target, const GlyphSurfaces& glyphs) {
                                           draw_load_band(target, glyphs, share, client.right);
                                       }));
    const int band_top = client.bottom - LINE_HEIGHT;
    watch.thread = std::thread([&watch, window, band_top, bands, act] {
        DWORD start = GetTickCount();
        while (watch.share < 0 && GetTickCount() - start < 10000) {
            HDC dc = GetDC(window);
            Raster band = read_dc_pixels(dc, 0, band_top, bands[0].width, LINE_HEIGHT);
            ReleaseDC(window, dc);
            for (size_t share = 0; share < bands.size(); ++share)
                if (first_difference(band, bands[share]).empty()) watch.share = int(share);
            if (watch.share < 0) Sleep(10);
        }
        // A load that never showed its share has failed the test already; it may be over.
        if (watch.share >= 0) act();
    });
}

// Loads the file as Ctrl+R does, in this thread, while the watch acts; true when the window
// is still there afterwards.
bool reload_while_watched(HWND window, const std::string& path, const std::function<void()>& act,
                          int* share_seen) {
    std::strcpy(viewer_state().file_name, path.c_str());
    BandWatch watch;
    watch_band(watch, window, act);
    PostMessageA(window, WM_COMMAND, CMD_RELOAD, 0);
    bool alive = run_queued_messages(window);
    watch.thread.join();
    *share_seen = watch.share;
    return alive && IsWindow(window);
}

struct Stop {
    const char* how;
    std::function<void(HWND window, POINT close)> act;
    bool closes;
};

// A load that has run for half a second shows its share; Esc stops it and keeps the lines
// read, closing stops it and closes the window at once.
TEST(LongLoad, ShowsItsShareAndStopsOnEscOrClosing) {
    const std::string path = write_huge_document();
    const Stop stops[] = {
        {"Esc",
         [](HWND, POINT) {
             send_keys({{VK_ESCAPE, true}, {VK_ESCAPE, false}});
         },
         false},
        {"Alt+F4",
         [](HWND, POINT) {
             send_keys({{VK_MENU, true}, {VK_F4, true}, {VK_F4, false}, {VK_MENU, false}});
         },
         true},
        {"the close button", [](HWND, POINT close) { click_at(close); }, true},
        {"WM_CLOSE posted by another program",
         [](HWND window, POINT) { PostMessageA(window, WM_CLOSE, 0, 0); }, true},
        {"SC_CLOSE posted, as from the taskbar",
         [](HWND window, POINT) { PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0); }, true},
        {"WM_CLOSE sent from another thread",
         [](HWND window, POINT) { send_briefly(window, WM_CLOSE, 0); }, true},
    };
    for (const Stop& stop : stops) {
        SCOPED_TRACE(stop.how);
        HWND window = open_load_window();
        POINT close = close_button(window);
        answer_dialogs({});
        int share = -1;
        bool alive = reload_while_watched(
            window, path, [&] { stop.act(window, close); }, &share);
        EXPECT_TRUE(stop_answering_dialogs().empty()) << "no message after a stop";
        EXPECT_GE(share, 0) << "the band showed no share";
        EXPECT_LT(share, 100);
        if (stop.closes) {
            EXPECT_FALSE(alive);
            EXPECT_EQ(document_blocks_in_use(), 0);
            if (alive) close_main_window(window);
            continue;
        }
        ASSERT_TRUE(alive);
        // The lines read before the stop, none of the file's last ones.
        EXPECT_EQ(line_texts(viewer_state().document), head_lines());
        EXPECT_EQ(scroll_maximum(window), HEAD_LINES);
        EXPECT_EQ(first_difference(read_client(window), expected_client(window, 0)), "");
        EXPECT_TRUE(close_main_window(window));
    }
    DeleteFileA(path.c_str());
}

// While a load runs, keys and clicks are dropped, messages sent from another thread reach no
// handler, and posted ones wait for the load's end.
TEST(LongLoad, InputIsDroppedAndPostedMessagesWait) {
    const std::string path = write_huge_document();
    HWND window = open_load_window();
    int share = -1;
    bool alive = reload_while_watched(
        window, path,
        [&] {
            PostMessageA(window, WM_VSCROLL, SB_LINEDOWN, 0);
            send_keys({{VK_NEXT, true}, {VK_NEXT, false}, {VK_DOWN, true}, {VK_DOWN, false}});
            send_briefly(window, WM_KEYDOWN, VK_END);
            send_briefly(window, WM_COMMAND, CMD_RELOAD);
            send_briefly(window, WM_VSCROLL, SB_BOTTOM);
            send_briefly(window, WM_PAINT, 0);
            send_keys({{VK_ESCAPE, true}, {VK_ESCAPE, false}});
        },
        &share);
    ASSERT_TRUE(alive);
    EXPECT_GE(share, 0);
    EXPECT_EQ(line_texts(viewer_state().document), head_lines());
    // Only the posted line down moved the view, after the load.
    EXPECT_EQ(scroll_position(window), 1);
    EXPECT_EQ(first_difference(read_client(window), expected_client(window, 1)), "");
    EXPECT_TRUE(close_main_window(window));
    DeleteFileA(path.c_str());
}

TEST(LongLoad, ExhaustedMemoryIsToldAndThePartialDocumentStays) {
    // More lines than one storage block holds, and memory for one block only.
    std::string text = numbered_lines("line ", 200000);
    const std::string path = write_temp_file("much.txt", text);
    HWND window = open_load_window();
    std::strcpy(viewer_state().file_name, path.c_str());
    answer_dialogs({{"", IDOK}});
    set_document_allocation_limit(1);
    PostMessageA(window, WM_COMMAND, CMD_RELOAD, 0);
    run_messages_until(window, [] { return !answered_dialogs().empty(); });
    set_document_allocation_limit(-1);
    const std::vector<std::string> captions = answered_captions(), texts = answered_texts();
    EXPECT_EQ(stop_answering_dialogs(), std::vector<std::string>{"other"});

    const int32_t lines = count_lines(&viewer_state().document);
    EXPECT_GT(lines, 0);
    EXPECT_LT(lines, 200000);
    std::vector<std::string> kept = line_texts(viewer_state().document);
    for (int32_t i = 0; i < lines; ++i)
        ASSERT_EQ(kept[static_cast<size_t>(i)], "line " + std::to_string(i));
    char message[256];
    wsprintfA(message, OUT_OF_MEMORY_FORMAT, static_cast<unsigned>(lines));
    EXPECT_EQ(captions, std::vector<std::string>{MESSAGE_CAPTION});
    EXPECT_EQ(texts, std::vector<std::string>{message});
    EXPECT_EQ(scroll_maximum(window), lines);
    EXPECT_EQ(first_difference(read_client(window), expected_client(window, 0)), "");
    EXPECT_TRUE(close_main_window(window));
    DeleteFileA(path.c_str());
}

} // namespace
