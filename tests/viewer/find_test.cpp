// The find dialog driven as a user drives it: the text typed into its edit box, Find Next
// pressed, then the view, the picture and the find buffer checked.
#include "window_harness.h"

#include "support/test_files.h"
#include "support/test_font.h"
#include "viewer/window.h"

#include <dlgs.h>
#include <psapi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// What the window procedure answered to one find message, beside what DefWindowProcA answers
// to the same message.
struct FindReply {
    DWORD flags;
    LRESULT result;
    LRESULT default_result;
};

std::vector<FindReply> replies;
int find_commands = 0; // CMD_FIND commands the window procedure received

LRESULT CALLBACK record_find_reply(int code, WPARAM wparam, LPARAM lparam) {
    const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lparam);
    UINT find_message = viewer_state().find_message;
    char window_class[32] = "";
    GetClassNameA(call->hwnd, window_class, sizeof window_class);
    if (code == HC_ACTION && find_message != 0 && call->message == find_message &&
        std::strcmp(window_class, MAIN_WINDOW_CLASS) == 0) {
        const auto* record = reinterpret_cast<const FINDREPLACEA*>(call->lParam);
        replies.push_back({record->Flags, call->lResult,
                           DefWindowProcA(call->hwnd, call->message, call->wParam, call->lParam)});
    }
    if (code == HC_ACTION && call->message == WM_COMMAND && LOWORD(call->wParam) == CMD_FIND &&
        std::strcmp(window_class, MAIN_WINDOW_CLASS) == 0)
        ++find_commands;
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

std::string edit_text(HWND dialog) {
    char text[300] = "";
    GetDlgItemTextA(dialog, edt1, text, sizeof text);
    return text;
}

// One main window for the whole suite, each test loading its documents into it as Ctrl+R does.
class FindTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        window = open_main_window();
        if (!window) return;
        // The test font, so that every line's picture tells which bytes it shows.
        free_fonts(&viewer_state().fonts);
        make_test_fonts(&viewer_state().fonts);
        set_client_size(window, 640, 400);
    }

    static void TearDownTestSuite() {
        if (window) {
            EXPECT_TRUE(close_main_window(window));
        }
        window = nullptr;
    }

    void SetUp() override {
        ASSERT_EQ(GetACP(), 1251u) << "Wine must run in the Russian locale (LANG and LC_ALL "
                                      "ru_RU.UTF-8, as tools/wine-run.sh sets them)";
        ASSERT_EQ(GetOEMCP(), 866u) << "Wine must run in the Russian locale";
        ASSERT_NE(window, nullptr);
        hook =
            SetWindowsHookExA(WH_CALLWNDPROCRET, record_find_reply, nullptr, GetCurrentThreadId());
        ASSERT_NE(hook, nullptr);
        replies.clear();
    }

    void TearDown() override {
        if (hook) UnhookWindowsHookEx(hook);
        // Each test starts without a dialog.
        for (HWND dialog : find_dialogs(window))
            SendMessageA(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
        run_queued_messages(window);
    }

    // Shows a document of these lines (CP866, CR LF ends) from its top line.
    static void show_document(const std::vector<std::string>& lines) {
        std::string bytes;
        for (const std::string& line : lines)
            bytes += line + "\r\n";
        std::string path = write_temp_file("find.txt", bytes);
        ASSERT_LT(path.size(), FILE_NAME_SIZE);
        std::strcpy(viewer_state().file_name, path.c_str());
        PostMessageA(window, WM_COMMAND, CMD_RELOAD, 0);
        run_queued_messages(window);
        ASSERT_EQ(count_lines(&viewer_state().document), static_cast<int32_t>(lines.size()));
        SendMessageA(window, WM_VSCROLL, SB_TOP, 0);
        UpdateWindow(window);
        ASSERT_EQ(scroll_position(window), 0);
    }

    static void scroll_down(int lines) {
        for (int i = 0; i < lines; ++i)
            SendMessageA(window, WM_VSCROLL, SB_LINEDOWN, 0);
        UpdateWindow(window);
    }

    // The find command as the menu gives it; returns the dialog it opened, placed below the
    // main window so that it covers none of the view.
    static HWND open_find_dialog() {
        EXPECT_TRUE(find_dialogs(window).empty());
        PostMessageA(window, WM_COMMAND, CMD_FIND, 0);
        run_queued_messages(window);
        std::vector<HWND> after = find_dialogs(window);
        EXPECT_EQ(after.size(), 1u) << "the find command opened no dialog";
        HWND dialog = after.empty() ? nullptr : after[0];
        if (dialog) {
            SetWindowPos(dialog, nullptr, 0, 520, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            run_queued_messages(window);
        }
        return dialog;
    }

    // Types text (CP1251) into the dialog's edit box, a character message per byte, through
    // the program's message loop.
    static void type_text(HWND dialog, const std::string& text) {
        HWND edit = GetDlgItem(dialog, edt1);
        ASSERT_NE(edit, nullptr);
        SetWindowTextA(edit, "");
        for (char c : text)
            PostMessageA(edit, WM_CHAR, static_cast<unsigned char>(c), 1);
        run_queued_messages(window);
        ASSERT_EQ(edit_text(dialog), text) << "the edit box did not take the typed text";
    }

    // Presses a button of the dialog as a click does; the dialog sends its message to the main
    // window while the click is handled, so the search is over when this returns.
    static void press(HWND dialog, int button) {
        UpdateWindow(window);
        SendMessageA(GetDlgItem(dialog, button), BM_CLICK, 0, 0);
    }

    // Whether the whole client area waits to be repainted.
    static bool whole_view_invalid() {
        RECT update, client;
        GetClientRect(window, &client);
        return GetUpdateRect(window, &update, FALSE) && EqualRect(&update, &client);
    }

    static HWND window;
    HHOOK hook = nullptr;
};

HWND FindTest::window = nullptr;

struct FindCase {
    const char* what;
    std::string typed;              // CP1251, as the dialog gives it
    int top;                        // the top line before the first press
    std::vector<int> tops;          // the top line after each press of Find Next
    std::vector<std::string> lines; // the document, CP866
};

const char PRIMER_1251[] = "\xEF\xF0\xE8\xEC\xE5\xF0";             // пример
const char PRIMER_866[] = "\xAF\xE0\xA8\xAC\xA5\xE0";              // пример
const char GUILLEMETS_1251[] = "\xAB\xEF\xF0\xE8\xEC\xE5\xF0\xBB"; // «пример»

TEST_F(FindTest, FindNextMakesTheNextMatchingLineTheTopLine) {
    const std::string primer_line = std::string("\xED\xE2\xAE ") + PRIMER_866; // это пример
    const FindCase cases[] = {
        {"the top line is not searched", "word", 0, {1, 1}, {"word", "word", "none"}},
        {"from match to match", "word", 0, {2, 4, 4}, {"word", "x", "a word", "y", "sword"}},
        {"the last match already at the top", "word", 1, {1}, {"x", "word", "y"}},
        {"equal matches, shorter does not", "word", 0, {3}, {"x", "wor", "d", "word"}},
        // Line 1 holds the typed bytes unconverted (яЁшьхЁ in CP866).
        {"Cyrillic typed", PRIMER_1251, 0, {2}, {"x", PRIMER_1251, primer_line}},
        {"capital A does not find a", "A", 0, {3}, {"x", "a", "bab", "A"}},
        {"a font change inside the word", "word", 0, {2}, {"x", "wo\xFF\x31rd", "word"}},
        {"nothing matches", "word", 0, {0}, {"x", "y"}},
        // CP866 has no guillemets: the search text gets look-alikes, the buffer must not.
        {"characters CP866 lacks", GUILLEMETS_1251, 0, {0}, {"x", "y"}},
    };
    HWND dialog = open_find_dialog();
    ASSERT_NE(dialog, nullptr);
    for (const FindCase& c : cases) {
        SCOPED_TRACE(c.what);
        show_document(c.lines);
        scroll_down(c.top);
        type_text(dialog, c.typed);
        replies.clear();
        int top = c.top;
        for (size_t n = 0; n < c.tops.size(); ++n) {
            SCOPED_TRACE("press " + std::to_string(n + 1));
            press(dialog, IDOK);
            bool moved = c.tops[n] != top;
            top = c.tops[n];
            EXPECT_EQ(scroll_position(window), top);
            EXPECT_EQ(whole_view_invalid(), moved);
            EXPECT_EQ(std::string(viewer_state().find_buffer), c.typed);
            ASSERT_EQ(replies.size(), 1u);
            EXPECT_TRUE(replies[0].flags & FR_FINDNEXT);
            EXPECT_EQ(replies[0].result, moved ? 0 : replies[0].default_result);
            replies.clear();
            // Painted by what the search asked for, not by a repaint of the test's.
            run_queued_messages(window);
            EXPECT_EQ(first_difference(read_client_pixels(window), expected_client(window, top)),
                      "");
        }
    }
}

TEST_F(FindTest, ClosingTheDialogLeavesTheView) {
    struct Close {
        const char* how;
        void (*close)(HWND dialog);
    } closes[] = {
        {"Cancel", [](HWND dialog) { SendMessageA(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0); }},
        {"the close box", [](HWND dialog) { SendMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }},
    };
    for (const Close& c : closes) {
        SCOPED_TRACE(c.how);
        // A search first, so the buffer holds a text that the line below the top line has.
        show_document({"x", "word", "word"});
        HWND dialog = open_find_dialog();
        ASSERT_NE(dialog, nullptr);
        type_text(dialog, "word");
        press(dialog, IDOK);
        ASSERT_EQ(scroll_position(window), 1);
        run_queued_messages(window);
        replies.clear();
        UpdateWindow(window);
        c.close(dialog);
        EXPECT_FALSE(whole_view_invalid());
        run_queued_messages(window);
        EXPECT_FALSE(IsWindow(dialog));
        EXPECT_EQ(scroll_position(window), 1);
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_TRUE(replies[0].flags & FR_DIALOGTERM);
        EXPECT_FALSE(replies[0].flags & FR_FINDNEXT);
        EXPECT_EQ(replies[0].result, replies[0].default_result);
        EXPECT_EQ(first_difference(read_client(window), expected_client(window, 1)), "");
    }
}

// The id of the dialog's control that has the focus, or 0 when the focus is elsewhere.
int focused_control(HWND dialog) {
    HWND focus = GetFocus();
    return focus && IsChild(dialog, focus) ? GetDlgCtrlID(focus) : 0;
}

// A user's session with the dialog in real key presses, through the message loop as the
// program runs it: the text typed, Tab and Shift+Tab walking the visible controls, Enter in the
// text box finding as Find Next does (the focus staying there for the next text), Esc closing
// the dialog, and the keys going back to the view.
TEST_F(FindTest, TheDialogAnswersItsKeys) {
    show_document({"x", "word", "y", "a word", "z", "w"});
    HWND dialog = open_find_dialog();
    ASSERT_NE(dialog, nullptr);
    SetForegroundWindow(dialog);
    SetFocus(GetDlgItem(dialog, edt1));
    ASSERT_TRUE(run_messages_until(window, [&] { return focused_control(dialog) == edt1; }));
    for (BYTE key : {'W', 'O', 'R', 'D'})
        press_key(key);
    ASSERT_TRUE(run_messages_until(window, [&] { return edit_text(dialog) == "word"; }))
        << "typed: \"" << edit_text(dialog) << "\"";

    constexpr int VIEW = 0; // the focus in the main window, the dialog gone
    struct KeyStep {
        const char* what;
        BYTE key;
        BYTE modifier;
        int focus;   // the control that has the focus afterwards, or VIEW
        int top;     // the top line afterwards
        DWORD reply; // the find message's flag the step brings, or 0 for no message
    } steps[] = {
        {"Tab to Find Next", VK_TAB, 0, IDOK, 0, 0},
        {"Tab to Cancel", VK_TAB, 0, IDCANCEL, 0, 0},
        {"Tab round to the text", VK_TAB, 0, edt1, 0, 0},
        {"Shift+Tab to Cancel", VK_TAB, VK_SHIFT, IDCANCEL, 0, 0},
        {"Shift+Tab to Find Next", VK_TAB, VK_SHIFT, IDOK, 0, 0},
        {"Shift+Tab to the text", VK_TAB, VK_SHIFT, edt1, 0, 0},
        {"Enter finds", VK_RETURN, 0, edt1, 1, FR_FINDNEXT},
        {"Enter finds the next", VK_RETURN, 0, edt1, 3, FR_FINDNEXT},
        {"Esc closes", VK_ESCAPE, 0, VIEW, 3, FR_DIALOGTERM},
        {"Down scrolls the view", VK_DOWN, 0, VIEW, 4, 0},
    };
    for (const KeyStep& step : steps) {
        SCOPED_TRACE(step.what);
        replies.clear();
        press_key(step.key, step.modifier);
        auto reached = [&] {
            bool focus = step.focus == VIEW ? !IsWindow(dialog) && GetFocus() == window
                                            : focused_control(dialog) == step.focus;
            return focus && scroll_position(window) == step.top;
        };
        EXPECT_TRUE(run_messages_until(window, reached))
            << "focus on control " << focused_control(dialog) << ", dialog "
            << (IsWindow(dialog) ? "open" : "closed") << ", top line " << scroll_position(window);
        ASSERT_EQ(replies.size(), step.reply ? 1u : 0u);
        if (step.reply) {
            EXPECT_TRUE(replies[0].flags & step.reply);
        }
    }
    EXPECT_EQ(std::string(viewer_state().find_buffer), "word");
}

// While the dialog is open, the find command brings it forward with the focus instead of
// opening another; once it is closed, the next one starts with the last search text.
TEST_F(FindTest, TheFindCommandBringsTheOpenDialogForward) {
    show_document({"x", PRIMER_866});
    HWND first = open_find_dialog();
    ASSERT_NE(first, nullptr);
    type_text(first, PRIMER_1251);
    press(first, IDOK);
    EXPECT_EQ(scroll_position(window), 1);

    SetActiveWindow(window);
    ASSERT_EQ(GetActiveWindow(), window);
    PostMessageA(window, WM_COMMAND, CMD_FIND, 0);
    run_queued_messages(window);
    EXPECT_EQ(find_dialogs(window), std::vector<HWND>{first});
    EXPECT_EQ(GetActiveWindow(), first);
    HWND focus = GetFocus();
    EXPECT_TRUE(focus == first || IsChild(first, focus));
    EXPECT_EQ(edit_text(first), PRIMER_1251);

    SendMessageA(GetDlgItem(first, IDCANCEL), BM_CLICK, 0, 0);
    run_queued_messages(window);
    HWND second = open_find_dialog();
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(IsWindow(first));
    EXPECT_EQ(edit_text(second), PRIMER_1251);
}

// The process's private memory in bytes.
size_t private_bytes() {
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                         sizeof counters);
    return counters.PagefileUsage;
}

// Ctrl+F held down as real keys: the first press opens the dialog, and 3,000 key repeats
// after it, each a find command through the loop's accelerators, bring that one forward. Each
// dialog a repeat opened would cost memory and window handles until the system ran out of them.
TEST_F(FindTest, HeldCtrlFKeepsOneDialog) {
    show_document({"x"});
    SetForegroundWindow(window);
    SetFocus(window);
    find_commands = 0;
    press_with_ctrl('F');
    run_messages_until(window, [] { return find_commands == 1 && GetFocus() != window; });
    ASSERT_EQ(find_dialogs(window).size(), 1u);
    // Wine takes the modifier keys' state from the X server when the focus moves to the
    // dialog, which forgets an injected Ctrl: each repeat of F comes after a repeat of Ctrl.
    auto hold_keys = [](int repeats) {
        std::vector<INPUT> keys(2 * static_cast<size_t>(repeats));
        for (size_t i = 0; i < keys.size(); ++i) {
            keys[i].type = INPUT_KEYBOARD;
            keys[i].ki.wVk = i % 2 == 0 ? VK_CONTROL : 'F';
        }
        SendInput(static_cast<UINT>(keys.size()), keys.data(), sizeof(INPUT));
    };
    find_commands = 0;
    size_t memory_after_first = 0;
    ASSERT_GT(private_bytes(), 0u) << "no memory figure on this platform";
    for (int batch = 1; batch <= 30; ++batch) {
        hold_keys(100);
        if (!run_messages_until(window, [&] { return find_commands == 100 * batch; })) break;
        if (batch == 1) memory_after_first = private_bytes();
    }
    INPUT release[2]{};
    for (INPUT& key : release) {
        key.type = INPUT_KEYBOARD;
        key.ki.dwFlags = KEYEVENTF_KEYUP;
    }
    release[0].ki.wVk = 'F';
    release[1].ki.wVk = VK_CONTROL;
    SendInput(2, release, sizeof(INPUT));
    run_queued_messages(window);

    EXPECT_EQ(find_commands, 3000);
    std::vector<HWND> dialogs = find_dialogs(window);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(GetActiveWindow(), dialogs[0]);
    // Flat: the 2,900 later commands took less than a megabyte between them.
    EXPECT_LT(private_bytes(), memory_after_first + (1u << 20));
}

// The exit command releases the find buffer while the window lives on until the process ends:
// no dialog may be left to write into it.
TEST(FindDialogs, CloseWithTheExitCommand) {
    HWND window = open_main_window();
    ASSERT_NE(window, nullptr);
    PostMessageA(window, WM_COMMAND, CMD_FIND, 0);
    PostMessageA(window, WM_COMMAND, CMD_FIND, 0);
    run_queued_messages(window);
    ASSERT_EQ(find_dialogs(window).size(), 1u); // the second command brought the first forward
    PostMessageA(window, WM_COMMAND, CMD_EXIT, 0);
    EXPECT_FALSE(run_queued_messages(window)); // the quit message came
    EXPECT_TRUE(find_dialogs(window).empty());
    EXPECT_EQ(viewer_state().find_buffer, nullptr);
    DestroyWindow(window);
    run_queued_messages(window);
}

} // namespace
