// The File menu's commands in the real main window, in this process: accelerators pressed as
// real keys, the Open dialog driven as a user would, reloading, and both ways of exiting.
#include "dialog_driver.h"
#include "heap_watch.h"
#include "window_harness.h"

#include "support/test_files.h"
#include "document/test_knobs.h"
#include "viewer/window.h"

#include <gtest/gtest.h>
#include <winspool.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

// The WM_COMMAND messages the window procedure received: (identifier, notification code).
std::vector<std::pair<WORD, WORD>> commands_received;

LRESULT CALLBACK recording_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_COMMAND) commands_received.emplace_back(LOWORD(wparam), HIWORD(wparam));
    return main_window_procedure(window, message, wparam, lparam);
}

// The main window, its procedure wrapped so the commands it receives are recorded.
HWND open_recorded_window(const char* start_name = nullptr) {
    HWND window = open_main_window(start_name);
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(recording_procedure));
    return window;
}

// Presses Ctrl+key in the window and runs its messages until the key's command has come and
// the dialogs it opens have been answered.
void press_command(HWND window, BYTE key, WORD command, size_t dialogs = 0) {
    commands_received.clear();
    SetForegroundWindow(window);
    press_with_ctrl(key);
    run_messages_until(window, [&] {
        bool received = false;
        for (const auto& c : commands_received)
            received = received || c.first == command;
        return received && answered_dialogs().size() >= dialogs;
    });
}

TEST(Accelerators, TurnRealKeysIntoTheirCommands) {
    struct Case {
        BYTE key;
        WORD command;
        std::vector<std::string> dialogs; // what the command opens, answered with Cancel
    } cases[] = {
        {'O', CMD_OPEN, {"open"}},
        {'P', CMD_PRINT,
         has_default_printer() ? std::vector<std::string>{"print"} : std::vector<std::string>{}},
        {'R', CMD_RELOAD, {}},
        {'F', CMD_FIND, {"find"}},
    };
    HWND window = open_recorded_window();
    for (const Case& c : cases) {
        answer_dialogs({});
        press_command(window, c.key, c.command, c.dialogs.size());
        // Notification code 1: the command came from an accelerator.
        std::vector<std::pair<WORD, WORD>> only_the_command{{c.command, 1}};
        EXPECT_EQ(commands_received, only_the_command) << "Ctrl+" << c.key;
        EXPECT_EQ(stop_answering_dialogs(), c.dialogs) << "Ctrl+" << c.key;
    }
    EXPECT_TRUE(close_main_window(window));
}

TEST(StartedWithoutName, ShowsAnEmptyViewAndReloadDoesNothing) {
    HWND window = open_recorded_window();
    set_client_size(window, 640, 400);
    press_command(window, 'R', CMD_RELOAD);
    run_queued_messages(window);
    EXPECT_EQ(viewer_state().document.head, nullptr);
    EXPECT_STREQ(viewer_state().file_name, "");
    EXPECT_EQ(first_difference(read_client(window), expected_client(window, 0)), "");
    EXPECT_TRUE(close_main_window(window));
}

TEST(Reload, ShowsTheNewContentAtTheSamePositionClamped) {
    struct Case {
        const char* name;
        int lines_before, position, lines_after, expected_position;
    } cases[] = {
        {"grown: position kept", 40, 30, 60, 30},
        {"shrunk below the position: clamped to the end", 40, 30, 25, 25},
        {"shrunk to the position itself", 40, 30, 30, 30},
        {"emptied: position 0", 40, 30, 0, 0},
    };
    for (const Case& c : cases) {
        std::string path = write_document("reload.psr", c.lines_before);
        HWND window = open_recorded_window(path.c_str());
        set_client_size(window, 640, 400);
        SetScrollPos(window, SB_VERT, c.position, TRUE);
        ASSERT_EQ(scroll_position(window), c.position) << c.name;

        write_document("reload.psr", c.lines_after);
        press_command(window, 'R', CMD_RELOAD);
        set_client_size(window, 640, 400); // an empty document takes the scroll bar away
        EXPECT_EQ(count_lines(&viewer_state().document), c.lines_after) << c.name;
        EXPECT_EQ(scroll_maximum(window), c.lines_after) << c.name;
        EXPECT_EQ(scroll_position(window), c.expected_position) << c.name;
        EXPECT_EQ(
            first_difference(read_client(window), expected_client(window, c.expected_position)), "")
            << c.name;
        EXPECT_TRUE(close_main_window(window));
    }
}

// A confirmed dialog opens the typed file at the old position, clamped to the new range; a
// cancelled one changes nothing. The current file is changed on disk (to 12 lines) before the
// dialog: had a cancelled dialog led to a load, the view would show it.
TEST(OpenDialog, ConfirmedOpensTheTypedFileCancelledChangesNothing) {
    struct Case {
        const char* name;
        int current_lines, other_lines, position;
        int button;
        bool opens_other;
        int lines_after, position_after;
        const char* other_name = "other.psr"; // typed into the dialog after the folder
    } cases[] = {
        {"confirmed, the old position clamped", 600, 10, 500, IDOK, true, 10, 10},
        {"cancelled", 30, 5, 7, IDCANCEL, false, 30, 7},
        // Typed in code page 1251, as the dialog's edit box takes it.
        {"confirmed, a Russian name", 30, 20, 0, IDOK, true, 20, 0,
         "\xCF\xE8\xF1\xFC\xEC\xEE.psr"}, // Письмо.psr
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string current = write_document("current.psr", c.current_lines);
        std::string other = write_document(c.other_name, c.other_lines);
        HWND window = open_recorded_window(current.c_str());
        set_client_size(window, 640, 400);
        SetScrollPos(window, SB_VERT, c.position, TRUE);
        write_document("current.psr", 12);

        answer_dialogs({{other, c.button}});
        press_command(window, 'O', CMD_OPEN, 1);
        EXPECT_EQ(stop_answering_dialogs(), std::vector<std::string>{"open"});
        EXPECT_STREQ(viewer_state().file_name, (c.opens_other ? other : current).c_str());
        EXPECT_EQ(count_lines(&viewer_state().document), c.lines_after);
        EXPECT_EQ(scroll_position(window), c.position_after);
        EXPECT_EQ(first_difference(read_client(window), expected_client(window, c.position_after)),
                  "");
        EXPECT_TRUE(close_main_window(window));
    }
}

// Every heap block the window owns is released exactly once, whichever way the program ends:
// the blocks allocated while the window was created and the start-up document loaded, and
// still held afterwards, are watched for their releases (heap_watch.h).
TEST(Exit, ReleasesTheDocumentFontsAndBuffersExactlyOnce) {
    struct Case {
        const char* name;
        UINT message;
        WPARAM wparam;
        bool window_stays; // the exit command does not destroy the window itself
    } cases[] = {
        {"exit command", WM_COMMAND, CMD_EXIT, true},
        {"closing the window", WM_CLOSE, 0, false},
    };
    start_heap_watch();
    std::string path = write_document("exit.psr", 40);
    for (const Case& c : cases) {
        begin_recording_blocks();
        HWND window = open_main_window(path.c_str());
        std::vector<void*> owned = end_recording_blocks();

        ViewerState& state = viewer_state();
        ASSERT_NE(state.document.head, nullptr) << c.name;
        std::vector<const void*> named{state.file_name, state.find_buffer};
        for (const FontEntry& font : state.fonts.fonts)
            if (font.glyphs) named.push_back(font.glyphs);
        for (const void* block : named)
            EXPECT_NE(release_count(block), -1) << c.name << ": a block the window owns";
        // The document's storage blocks are VirtualAlloc regions, not heap blocks: they are
        // counted apart.
        EXPECT_GE(owned.size(), named.size()) << c.name;
        EXPECT_GT(document_blocks_in_use(), 0) << c.name;

        PostMessageA(window, c.message, c.wparam, 0);
        EXPECT_FALSE(run_queued_messages(window)) << c.name << ": no quit message";
        for (const void* block : owned)
            EXPECT_EQ(release_count(block), 1) << c.name << ": block " << block;
        EXPECT_EQ(state.document.head, nullptr) << c.name;
        EXPECT_EQ(document_blocks_in_use(), 0) << c.name;
        for (const FontEntry& font : state.fonts.fonts)
            EXPECT_EQ(font.glyphs, nullptr) << c.name;
        EXPECT_EQ(state.file_name, nullptr) << c.name;
        EXPECT_EQ(state.find_buffer, nullptr) << c.name;
        EXPECT_EQ(IsWindow(window) != FALSE, c.window_stays) << c.name;

        // After the exit command the window is destroyed only as the process ends; its second
        // destruction must release nothing again.
        if (IsWindow(window)) close_main_window(window);
        for (const void* block : owned)
            EXPECT_EQ(release_count(block), 1) << c.name << " then destroyed: block " << block;
    }
}

} // namespace
