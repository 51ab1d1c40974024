// The main window as the program makes it: title, menu, the records filled at creation, and
// the first picture.
#include "window_harness.h"

#include "viewer/ui_texts.h"
#include "viewer/entry.h"
#include "viewer/window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Other programs and the tests send these numbers as WM_COMMAND; they must not move.
static_assert(CMD_OPEN == 257 && CMD_PRINT == 258 && CMD_PAGE_SETUP == 259 && CMD_EXIT == 260 &&
                  CMD_FIND == 513 && CMD_RELOAD == 514,
              "the command identifiers keep their numbers");

std::string menu_text(HMENU menu, UINT item, UINT flags) {
    char text[128] = "";
    GetMenuStringA(menu, item, text, sizeof text, flags);
    return text;
}

TEST(MainWindow, HasItsTitleAndMenu) {
    HWND window = open_main_window();
    char title[64] = "";
    GetWindowTextA(window, title, sizeof title);
    EXPECT_STREQ(title, "Pisarel Viewer 5.0-CURRENT");

    // The texts in code page 1251, as the resources hold them.
    HMENU menu = GetMenu(window);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu_text(menu, 0, MF_BYPOSITION), "&\xD4\xE0\xE9\xEB");         // &Файл
    EXPECT_EQ(menu_text(menu, 1, MF_BYPOSITION), "&\xCF\xF0\xE0\xE2\xEA\xE0"); // &Правка
    struct Item {
        UINT id;
        const char* text;
    } items[] = {
        {CMD_OPEN, "&\xCE\xF2\xEA\xF0\xFB\xF2\xFC...\tCtrl+O"}, // &Открыть...
        {CMD_PRINT, "&\xCF\xE5\xF7\xE0\xF2\xFC...\tCtrl+P"},    // &Печать...
        {CMD_PAGE_SETUP, "\xCF\xE0\xF0\xE0\xEC\xE5&\xF2\xF0\xFB "
                         "\xF1\xF2\xF0\xE0\xED\xE8\xF6\xFB..."}, // Параме&тры страницы...
        {CMD_EXIT, "\xC2&\xFB\xF5\xEE\xE4"},                     // В&ыход
        {CMD_FIND, "\xCD\xE0\xE9\xF2&\xE8...\tCtrl+F"},          // Найт&и...
    };
    for (const Item& item : items)
        EXPECT_EQ(menu_text(menu, item.id, MF_BYCOMMAND), item.text);
    HMENU file = GetSubMenu(menu, 0);
    EXPECT_EQ(GetMenuItemCount(file), 6);
    EXPECT_EQ(GetMenuItemID(file, 1), 0u); // separators
    EXPECT_EQ(GetMenuItemID(file, 4), 0u);
    EXPECT_EQ(GetMenuItemCount(GetSubMenu(menu, 1)), 1);
    EXPECT_TRUE(close_main_window(window));
}

TEST(MainWindow, FillsItsRecordsAtCreation) {
    HWND window = open_main_window();
    const ViewerState& state = viewer_state();
    EXPECT_EQ(state.open_dialog.lStructSize, 76u);
    EXPECT_EQ(state.open_dialog.Flags, 0x1004u);
    EXPECT_EQ(state.open_dialog.nMaxFile, 260u);
    EXPECT_EQ(state.open_dialog.lpstrFile, state.file_name);
    EXPECT_EQ(state.open_dialog.hwndOwner, window);
    EXPECT_EQ(std::memcmp(state.open_dialog.lpstrFilter, OPEN_FILTER, OPEN_FILTER_SIZE), 0);
    EXPECT_EQ(state.print_dialog.lStructSize, 66u);
    EXPECT_EQ(state.print_dialog.Flags, 0x10Cu);
    EXPECT_EQ(state.page_setup.lStructSize, 84u);
    EXPECT_EQ(state.page_setup.Flags, 0xBu);
    EXPECT_EQ(state.page_setup.rtMinMargin.left, 1000);
    EXPECT_EQ(state.page_setup.rtMinMargin.bottom, 1000);
    EXPECT_EQ(state.page_setup.rtMargin.top, 1500);
    EXPECT_EQ(state.page_setup.rtMargin.right, 1500);
    EXPECT_EQ(state.find_dialog.lStructSize, 40u);
    EXPECT_EQ(state.find_dialog.Flags, 0x1C000u);
    EXPECT_EQ(state.find_dialog.wFindWhatLen, 260);
    EXPECT_EQ(state.find_dialog.lpstrFindWhat, state.find_buffer);
    for (int i = 0; i < 260; ++i)
        ASSERT_EQ(state.find_buffer[i], 0);
    for (int i = 0; i < 260; ++i)
        ASSERT_EQ(state.file_name[i], 0);
    EXPECT_EQ(state.find_message, RegisterWindowMessageA("commdlg_FindReplace"));
    EXPECT_EQ(state.document.head, nullptr);
    EXPECT_TRUE(close_main_window(window));
}

TEST(MainWindow, ShowsTheStartUpDocument) {
    std::string path = write_document("start.psr", 40);
    HWND window = open_main_window(path.c_str());
    set_client_size(window, 640, 400);
    EXPECT_EQ(count_lines(&viewer_state().document), 40);
    EXPECT_EQ(scroll_maximum(window), 40);
    EXPECT_EQ(first_difference(read_client(window), expected_client(window, 0)), "");
    EXPECT_TRUE(close_main_window(window));
}

// Without its window the program must not wait in its message loop for messages that never
// come. Here the class cannot be registered because this process already holds it: the run
// ends at once, with a failure code and no window made.
TEST(EntryFunction, EndsWithAFailureCodeWhenTheClassCannotBeRegistered) {
    EXPECT_TRUE(close_main_window(open_main_window())); // the class is registered now
    EXPECT_EQ(run_viewer(GetModuleHandleA(nullptr), "viewer.exe"), EXIT_START_FAILED);
    EXPECT_EQ(FindWindowA(MAIN_WINDOW_CLASS, nullptr), nullptr);
}

} // namespace
