// The real window under a storm of random messages, sent in a fixed-seed order: scroll codes
// with random thumbs, every key, wheel turns, resizes down to 0 x 0, reloads while the file
// changes on disk, find messages with random buffer contents, find commands in bursts, and
// loads that show their progress at once while input, Esc among it, waits for them. The window
// must survive all of it with every repaint done, its scroll position in range, at most one
// find dialog, and no GDI object left over.
#include "dialog_driver.h"
#include "gdi_objects.h"
#include "window_harness.h"

#include "support/test_files.h"
#include "document/test_knobs.h"

#include <gtest/gtest.h>
#include <winspool.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

enum class Kind {
    SCROLL,
    KEY,
    WHEEL,
    RESIZE,
    RELOAD,
    FIND,
    REPAINT,
    POSTED_SCROLL,
    DIALOG,
    FIND_BURST,
    WATCHED_LOAD
};

const char* kind_name(Kind kind) {
    switch (kind) {
    case Kind::SCROLL: return "scroll";
    case Kind::KEY: return "key";
    case Kind::WHEEL: return "wheel";
    case Kind::RESIZE: return "resize";
    case Kind::RELOAD: return "reload";
    case Kind::FIND: return "find";
    case Kind::REPAINT: return "repaint";
    case Kind::POSTED_SCROLL: return "posted scroll";
    case Kind::DIALOG: return "dialog command";
    case Kind::FIND_BURST: return "find commands in a burst";
    case Kind::WATCHED_LOAD: return "load with input waiting";
    }
    return "?";
}

Kind pick_kind(std::mt19937& random) {
    // Weights out of 1000.
    int n = static_cast<int>(random() % 1000);
    if (n < 3) return Kind::DIALOG;
    if (n < 6) return Kind::FIND_BURST;
    if (n < 16) return Kind::WATCHED_LOAD;
    n /= 10;
    if (n < 28) return Kind::SCROLL;
    if (n < 46) return Kind::KEY;
    if (n < 60) return Kind::WHEEL;
    if (n < 67) return Kind::RESIZE;
    if (n < 71) return Kind::RELOAD;
    if (n < 84) return Kind::FIND;
    if (n < 94) return Kind::REPAINT;
    return Kind::POSTED_SCROLL;
}

WPARAM random_scroll(std::mt19937& random) {
    // SB_LINEUP (0) ... SB_ENDSCROLL (8), and now and then a code no scroll bar sends.
    WORD code = static_cast<WORD>(random() % 10 ? random() % 9 : random() % 0x10000);
    WORD thumb = static_cast<WORD>(random());
    return MAKEWPARAM(code, thumb);
}

void random_resize(HWND window, std::mt19937& random) {
    int width = 0, height = 0;
    switch (random() % 4) {
    case 0: break; // 0 x 0
    case 1:
        width = static_cast<int>(random() % 40);
        height = static_cast<int>(random() % 40);
        break;
    default: width = static_cast<int>(random() % 1200); height = static_cast<int>(random() % 900);
    }
    MoveWindow(window, static_cast<int>(random() % 100), static_cast<int>(random() % 100), width,
               height, TRUE);
}

// Rewrites the document on disk: as it was, shorter, empty, or gone.
void change_document(const std::string& name, int lines, std::mt19937& random) {
    switch (random() % 6) {
    case 0:
    case 1: write_document(name, lines); break;
    case 2: write_document(name, static_cast<int>(random() % 300)); break;
    case 3: write_document(name, static_cast<int>(random() % 3)); break;
    case 4: write_temp_file(name, ""); break;
    default: std::remove(temp_path(name).c_str());
    }
}

// The find buffer filled as the dialog might leave it, or worse: text from the document, random
// bytes, an empty string, or all 260 bytes without a terminator.
void random_find(HWND window, std::mt19937& random) {
    ViewerState& state = viewer_state();
    char* buffer = state.find_buffer;
    switch (random() % 4) {
    case 0: {
        std::snprintf(buffer, FIND_BUFFER_SIZE, "Line %u", static_cast<unsigned>(random() % 1000));
        break;
    }
    case 1: {
        size_t length = random() % FIND_BUFFER_SIZE;
        for (size_t i = 0; i < length; ++i)
            buffer[i] = static_cast<char>(random() % 255 + 1);
        buffer[length] = '\0';
        break;
    }
    case 2: buffer[0] = '\0'; break;
    default:
        for (size_t i = 0; i < FIND_BUFFER_SIZE; ++i)
            buffer[i] = static_cast<char>(random() % 255 + 1);
    }
    const DWORD flags[] = {FR_FINDNEXT, FR_FINDNEXT | FR_DOWN, FR_DIALOGTERM, 0};
    state.find_dialog.Flags =
        FR_HIDEUPDOWN | FR_HIDEMATCHCASE | FR_HIDEWHOLEWORD | flags[random() % 4];
    SendMessageA(window, state.find_message, 0, reinterpret_cast<LPARAM>(&state.find_dialog));
}

// A command that opens a common dialog, answered as a user might: the Open dialog confirmed
// with the document (when it is there, or the dialog would warn) or cancelled, page setup
// confirmed or cancelled, the modeless Find dialog cancelled, and the print dialog cancelled or,
// for a document of a few pages, confirmed.
void dialog_command(HWND window, WORD command, const std::string& name, std::mt19937& random) {
    DialogAnswer answer{"", random() % 2 ? IDOK : IDCANCEL};
    if (command == CMD_OPEN) {
        FILE* file = std::fopen(temp_path(name).c_str(), "rb");
        if (file) std::fclose(file);
        answer = file && answer.button == IDOK ? DialogAnswer{temp_path(name), IDOK}
                                               : DialogAnswer{"", IDCANCEL};
    }
    if (command == CMD_FIND) answer.button = IDCANCEL;
    if (command == CMD_PRINT && count_lines(&viewer_state().document) > 300)
        answer.button = IDCANCEL;
    answer_dialogs({answer});
    SendMessageA(window, WM_COMMAND, command, 0);
    // The Find dialog is modeless: it is answered from this loop.
    run_messages_until(window, [] { return !answered_dialogs().empty(); });
    EXPECT_EQ(stop_answering_dialogs().size(), 1u) << "dialogs of command " << command;
}

// Without a printer, page setup and printing would only warn in a box of their own.
std::vector<WORD> dialog_commands() {
    if (has_default_printer()) return {CMD_OPEN, CMD_FIND, CMD_PAGE_SETUP, CMD_PRINT};
    return {CMD_OPEN, CMD_FIND};
}

// Find commands as a held Ctrl+F gives them, several before the first is handled: one dialog
// opens, which is then closed.
void find_burst(HWND window, std::mt19937& random) {
    int commands = 2 + static_cast<int>(random() % 40);
    for (int i = 0; i < commands; ++i)
        PostMessageA(window, WM_COMMAND, CMD_FIND, 0);
    run_queued_messages(window);
    std::vector<HWND> dialogs = find_dialogs(window);
    EXPECT_EQ(dialogs.size(), 1u) << commands << " find commands";
    for (HWND dialog : dialogs)
        SendMessageA(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
}

// A reload that looks at the input from its start, as a long one does after half a second,
// with keys and clicks already queued (now and then Esc among them, which stops it) and a
// posted scroll that waits for its end.
void watched_load(HWND window, const std::string& name, int lines, std::mt19937& random) {
    change_document(name, lines, random);
    // Input that is harmless when a load too short to look at it leaves it to the loop: no
    // system keys or presses on the frame, which would start the menu's or the scroll bar's
    // own loops.
    const UINT input[] = {WM_KEYDOWN,   WM_KEYUP,      WM_LBUTTONDOWN, WM_LBUTTONUP,
                          WM_MOUSEMOVE, WM_MOUSEWHEEL, WM_NCMOUSEMOVE};
    int count = static_cast<int>(random() % 6);
    int escape_at = random() % 2 ? static_cast<int>(random() % (count + 1)) : -1;
    for (int i = 0; i <= count; ++i) {
        if (i == escape_at) PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 1);
        if (i < count)
            PostMessageA(window, input[random() % (sizeof input / sizeof input[0])], random() % 256,
                         static_cast<LPARAM>(random()));
    }
    if (random() % 2) PostMessageA(window, WM_VSCROLL, random_scroll(random), 0);
    ViewerState& state = viewer_state();
    const DWORD delay = state.progress_delay_ms;
    state.progress_delay_ms = 0;
    SendMessageA(window, WM_COMMAND, CMD_RELOAD, 0);
    state.progress_delay_ms = delay;
}

void send_one(HWND window, Kind kind, const std::string& name, int lines, std::mt19937& random) {
    switch (kind) {
    case Kind::SCROLL: SendMessageA(window, WM_VSCROLL, random_scroll(random), 0); break;
    case Kind::KEY: SendMessageA(window, WM_KEYDOWN, random() % 256, 1); break;
    case Kind::WHEEL: {
        short delta = static_cast<short>(random() % 4 ? (random() % 9 - 4) * WHEEL_DELTA
                                                      : static_cast<int>(random() % 0x10000));
        SendMessageA(window, WM_MOUSEWHEEL, MAKEWPARAM(0, delta), 0);
        break;
    }
    case Kind::RESIZE: random_resize(window, random); break;
    case Kind::RELOAD:
        change_document(name, lines, random);
        SendMessageA(window, WM_COMMAND, CMD_RELOAD, 0);
        break;
    case Kind::FIND: random_find(window, random); break;
    case Kind::REPAINT: RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE); break;
    case Kind::POSTED_SCROLL: PostMessageA(window, WM_VSCROLL, random_scroll(random), 0); break;
    case Kind::FIND_BURST: find_burst(window, random); break;
    case Kind::WATCHED_LOAD: watched_load(window, name, lines, random); break;
    case Kind::DIALOG: {
        const std::vector<WORD> commands = dialog_commands();
        dialog_command(window, commands[random() % commands.size()], name, random);
        break;
    }
    }
}

// The scroll range is 0 ... the loaded document's line count, and the position lies in it.
testing::AssertionResult scroll_in_range(HWND window) {
    int minimum = -1, maximum = -1;
    GetScrollRange(window, SB_VERT, &minimum, &maximum);
    const int position = GetScrollPos(window, SB_VERT);
    const int lines = count_lines(&viewer_state().document);
    if (minimum == 0 && maximum == lines && position >= 0 && position <= maximum)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "position " << position << " in " << minimum << " ... "
                                       << maximum << " for " << lines << " lines";
}

// Paints whatever is invalid now, then tells whether the window is left with nothing to paint.
bool repaint_completes(HWND window) {
    UpdateWindow(window);
    return !GetUpdateRect(window, nullptr, FALSE);
}

// The part of a raster that lies within rect.
Raster crop(const Raster& raster, const RECT& rect) {
    Raster part = make_raster(rect.right - rect.left, rect.bottom - rect.top, 0);
    for (int32_t y = 0; y < part.height; ++y)
        for (int32_t x = 0; x < part.width; ++x)
            part.pixels[y * part.width + x] =
                raster.pixels[(rect.top + y) * raster.width + rect.left + x];
    return part;
}

// Where the window's picture differs from the view it should show, within the part of its
// client area that lies on the screen (elsewhere there are no pixels to read back).
std::string first_visible_difference(HWND window) {
    Raster shown = read_client(window);
    Raster expected = expected_client(window, scroll_position(window));
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    RECT visible{std::max<LONG>(0, -origin.x), std::max<LONG>(0, -origin.y),
                 std::min<LONG>(shown.width, GetSystemMetrics(SM_CXSCREEN) - origin.x),
                 std::min<LONG>(shown.height, GetSystemMetrics(SM_CYSCREEN) - origin.y)};
    if (visible.right <= visible.left || visible.bottom <= visible.top) return "";
    return first_difference(crop(shown, visible), crop(expected, visible));
}

struct StormCase {
    int lines;
    int messages;
};

class MessageStorm : public testing::TestWithParam<StormCase> {};

TEST_P(MessageStorm, WindowSurvivesIt) {
    const StormCase storm = GetParam();
    const std::string name = "storm_" + std::to_string(storm.lines) + ".psr";
    const std::string path = write_document(name, storm.lines);
    HWND window = open_main_window(path.c_str());
    ASSERT_NE(window, nullptr);
    set_client_size(window, 640, 480);
    // Each dialog once first: the common dialogs keep some objects for their next showing. The
    // scroll bar shown once too: Wine makes its objects when it first draws one, which a window
    // with a document without lines would first do in the storm.
    write_document(name, 10);
    SendMessageA(window, WM_COMMAND, CMD_RELOAD, 0);
    UpdateWindow(window);
    write_document(name, storm.lines);
    SendMessageA(window, WM_COMMAND, CMD_RELOAD, 0);
    std::mt19937 warm_up(1);
    for (WORD command : dialog_commands())
        dialog_command(window, command, name, warm_up);
    set_client_size(window, 640, 480);
    read_client(window);
    const DWORD objects_at_start = gdi_object_count();
    ASSERT_GT(objects_at_start, 0u) << "no GDI object count on this platform";

    std::mt19937 random(20000 + static_cast<unsigned>(storm.lines));
    // Every key and every scroll code once, then the storm itself.
    for (WPARAM key = 0; key < 256; ++key) {
        SendMessageA(window, WM_KEYDOWN, key, 1);
        ASSERT_TRUE(scroll_in_range(window)) << "key " << key;
    }
    for (WORD code = SB_LINEUP; code <= SB_ENDSCROLL; ++code) {
        SendMessageA(window, WM_VSCROLL, MAKEWPARAM(code, random()), 0);
        ASSERT_TRUE(scroll_in_range(window)) << "scroll code " << code;
    }
    for (int step = 0; step < storm.messages; ++step) {
        const Kind kind = pick_kind(random);
        send_one(window, kind, name, storm.lines, random);
        const std::string where = "step " + std::to_string(step) + " (" + kind_name(kind) + ")";
        if (random() % 4 == 0) {
            ASSERT_TRUE(run_queued_messages(window)) << where << ": quit";
        }
        ASSERT_TRUE(scroll_in_range(window)) << where;
        if (kind == Kind::REPAINT || random() % 8 == 0) {
            ASSERT_TRUE(repaint_completes(window)) << where;
        }
        if (step % 500 == 499) {
            // What the repaint drew is the view of the document from the scroll position.
            ASSERT_EQ(first_visible_difference(window), "") << where;
        }
    }

    // Back to the starting size and document, the window holds what it held at the start.
    write_document(name, storm.lines);
    SendMessageA(window, WM_COMMAND, CMD_RELOAD, 0);
    set_client_size(window, 640, 480);
    read_client(window);
    EXPECT_TRUE(repaint_completes(window));
    EXPECT_EQ(gdi_object_count(), objects_at_start);
    EXPECT_TRUE(close_main_window(window));
    EXPECT_EQ(document_blocks_in_use(), 0);
    std::remove(path.c_str());
}

// 20,000 messages in all.
INSTANTIATE_TEST_SUITE_P(Documents, MessageStorm,
                         testing::Values(StormCase{0, 5000}, StormCase{1, 5000},
                                         StormCase{100, 5000}, StormCase{100000, 5000}),
                         [](const testing::TestParamInfo<StormCase>& param_info) {
                             return std::to_string(param_info.param.lines) + "_lines";
                         });

TEST(GdiObjects, CountSeesAnObjectComeAndGo) {
    const DWORD before = gdi_object_count();
    ASSERT_GT(before, 0u) << "no GDI object count on this platform";
    HBITMAP bitmap = CreateBitmap(8, 8, 1, 1, nullptr);
    EXPECT_EQ(gdi_object_count(), before + 1);
    DeleteObject(bitmap);
    EXPECT_EQ(gdi_object_count(), before);
}

} // namespace
