// PisarelViewer.exe itself, started as a separate process with the command lines a user or a
// file manager would give it, watched through the pixels of its window and ended as a user
// ends it. The keys pressed go through its own message loop and accelerator table.
#include "dialog_driver.h"
#include "viewer_process.h"
#include "window_harness.h"

#include "support/test_files.h"
#include "document/document_loader.h"

#include <dlgs.h>
#include <gtest/gtest.h>
#include <winspool.h>

#include <algorithm>
#include <string>

namespace {

// What the viewer's window should show for this document (none: the empty view) from line top,
// drawn with the fonts the program itself loads.
Raster expected_for(HWND window, const std::string& document, int32_t top = 0) {
    FontSet fonts{};
    load_fonts(&fonts, viewer_path().c_str());
    LineList list{nullptr};
    if (!document.empty()) load_document(&list, document.c_str());
    RECT client{};
    GetClientRect(window, &client);
    Raster raster = expected_view(fonts, list, top, client.right, client.bottom);
    free_lines(&list);
    free_fonts(&fonts);
    return raster;
}

// Waits until the viewer shows this document (none: the empty view); "" when it does.
std::string wait_for_view(const ViewerProcess& viewer, const std::string& document) {
    return wait_for_client(viewer.window, [&] { return expected_for(viewer.window, document); });
}

std::string window_title(HWND window) {
    char title[64] = "";
    GetWindowTextA(window, title, sizeof title);
    return title;
}

// A directory of its own in the test's temporary directory.
std::string test_directory(const std::string& name) {
    std::string directory = windows_path(temp_path(name));
    CreateDirectoryA(directory.c_str(), nullptr);
    return directory;
}

// write_document's document of line_count lines, at path.
std::string put_document(const std::string& path, int line_count) {
    CopyFileA(write_document("document.psr", line_count).c_str(), path.c_str(), FALSE);
    return path;
}

TEST(CommandLine, NamesOneDocument) {
    std::string directory = test_directory("command_line");
    std::string letter = put_document(directory + "\\My letter.psr", 25);
    put_document(directory + "\\a.psr", 3);
    put_document(directory + "\\b.psr", 4);
    // A path of exactly 259 bytes, the most the 260-byte file-name buffer holds, and a longer
    // one that begins with it: cutting the longer name would open the shorter one.
    std::string longest = directory + "\\";
    ASSERT_LT(longest.size(), 200u) << longest;
    longest += std::string(259 - longest.size() - 4, 'n') + ".psr";
    ASSERT_EQ(longest.size(), 259u);
    put_document(longest, 8);
    std::string too_long = longest + std::string(41, 'x');
    // In code page 1251: Документы\Письмо от мамы.psr.
    std::string russian = directory + "\\\xC4\xEE\xEA\xF3\xEC\xE5\xED\xF2\xFB";
    CreateDirectoryA(russian.c_str(), nullptr);
    std::string russian_letter =
        put_document(russian + "\\\xCF\xE8\xF1\xFC\xEC\xEE \xEE\xF2 \xEC\xE0\xEC\xFB.psr", 12);

    struct Case {
        const char* name;
        std::string tail;
        std::string shown; // the document the window shows; empty for the empty view
        bool quoted_program = true;
    } cases[] = {
        {"quoted, with a space", "\"" + letter + "\"", letter},
        {"unquoted, with a space: one name", letter, letter},
        {"after an unquoted program name", letter, letter, false},
        {"a name relative to the current directory", "a.psr", directory + "\\a.psr"},
        {"two names are one that does not exist", "a.psr b.psr", ""},
        {"a lone double quote", "\"", ""},
        {"no name", "", ""},
        {"259 bytes", longest, longest},
        {"300 bytes refused, not cut", too_long, ""},
        {"Russian letters, quoted", "\"" + russian_letter + "\"", russian_letter},
    };
    for (const Case& c : cases) {
        ViewerProcess viewer = start_viewer(c.tail, directory, c.quoted_program);
        ASSERT_NE(viewer.window, nullptr) << c.name;
        EXPECT_EQ(window_title(viewer.window), "Pisarel Viewer 5.0-CURRENT") << c.name;
        EXPECT_EQ(wait_for_view(viewer, c.shown), "") << c.name;
        EXPECT_EQ(end_viewer(viewer, WM_CLOSE, 0), 0u) << c.name;
    }
}

// The argument --russian-name=NAME on this test's own command line, as code page 1251, or "".
std::string russian_name_argument() {
    const std::string flag = "--russian-name=";
    for (int i = 1; i < __argc; ++i)
        if (std::string(__argv[i]).compare(0, flag.size(), flag) == 0)
            return __argv[i] + flag.size();
    return "";
}

// The name ctest gives this test from the Unix side, as a document name reaches the program
// when tools/run.sh starts it: it arrives with its Russian letters, names the file on disk
// whose Unix name has them, and the program opens it.
TEST(CommandLine, RussianNameFromTheUnixSide) {
    const std::string name = russian_name_argument();
    if (name.empty()) GTEST_SKIP() << "no --russian-name=NAME on the command line";
    EXPECT_EQ(name, "\xCF\xE8\xF1\xFC\xEC\xEE.psr"); // Письмо.psr
    std::string directory = test_directory("unix_side");
    std::string path = put_document(directory + "\\" + name, 15);

    // Wine's own export gives the file's Unix name.
    using UnixName = char*(CDECL*)(const wchar_t*);
    // Through a data pointer: the exported function's type is not FARPROC's.
    FARPROC exported = GetProcAddress(GetModuleHandleA("kernel32"), "wine_get_unix_file_name");
    auto unix_name = reinterpret_cast<UnixName>(reinterpret_cast<void*>(exported));
    if (unix_name) {
        wchar_t wide[MAX_PATH] = L"";
        MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
        char* found = unix_name(wide);
        ASSERT_NE(found, nullptr);
        const std::string utf8 = "/\xD0\x9F\xD0\xB8\xD1\x81\xD1\x8C\xD0\xBC\xD0\xBE.psr";
        std::string unix_path = found;
        HeapFree(GetProcessHeap(), 0, found);
        EXPECT_EQ(unix_path.substr(unix_path.size() - std::min(unix_path.size(), utf8.size())),
                  utf8);
    }

    ViewerProcess viewer = start_viewer(name, directory);
    ASSERT_NE(viewer.window, nullptr);
    EXPECT_EQ(wait_for_view(viewer, path), "");
    EXPECT_EQ(end_viewer(viewer, WM_CLOSE, 0), 0u);
}

TEST(CommandLine, MissingFileIsRetriedByCtrlROnceItExists) {
    std::string directory = test_directory("missing");
    std::string path = directory + "\\later.psr";
    DeleteFileA(path.c_str());
    ViewerProcess viewer = start_viewer(path, directory);
    ASSERT_NE(viewer.window, nullptr);
    EXPECT_EQ(wait_for_view(viewer, ""), "");

    put_document(path, 20);
    focus_viewer(viewer);
    press_with_ctrl('R');
    EXPECT_EQ(wait_for_view(viewer, path), "");
    EXPECT_EQ(end_viewer(viewer, WM_COMMAND, CMD_EXIT), 0u);
}

TEST(Accelerators, OpenTheirDialogsThroughTheProgramsOwnLoop) {
    char printer[256];
    DWORD size = sizeof printer;
    bool has_printer = GetDefaultPrinterA(printer, &size) != 0;
    struct Case {
        BYTE key;
        const char* dialog;
    } cases[] = {
        {'O', "open"},
        {'F', "find"},
        {'P', has_printer ? "print" : nullptr}, // without a printer the dialog does not open
    };
    std::string directory = test_directory("accelerators");
    ViewerProcess viewer = start_viewer("", directory);
    ASSERT_NE(viewer.window, nullptr);
    for (const Case& c : cases) {
        if (!c.dialog) continue;
        focus_viewer(viewer);
        press_with_ctrl(c.key);
        HWND dialog = wait_for_dialog(viewer, c.dialog);
        EXPECT_NE(dialog, nullptr) << "Ctrl+" << c.key;
        if (dialog) {
            EXPECT_TRUE(cancel_dialog(dialog)) << "Ctrl+" << c.key;
        }
    }
    EXPECT_EQ(wait_for_view(viewer, ""), "");
    EXPECT_EQ(end_viewer(viewer, WM_CLOSE, 0), 0u);
}

// The find dialog's keys through the program's own loop, as a user presses them: Ctrl+F opens
// it, the typed text and Enter find, Tab leaves the text box for Find Next, Esc closes it.
TEST(FindDialog, AnswersItsKeysThroughTheProgramsOwnLoop) {
    std::string directory = test_directory("find_keys");
    std::string path = windows_path(write_temp_file("find_keys.txt", "x\r\nword\r\ny\r\n"));
    ViewerProcess viewer = start_viewer("\"" + path + "\"", directory);
    ASSERT_NE(viewer.window, nullptr);
    EXPECT_EQ(wait_for_view(viewer, path), "");
    focus_viewer(viewer);
    press_with_ctrl('F');
    HWND dialog = wait_for_dialog(viewer, "find");
    ASSERT_NE(dialog, nullptr);
    // Below the main window, so that the screen shows the whole view.
    RECT main_frame{};
    GetWindowRect(viewer.window, &main_frame);
    SetWindowPos(viewer.window, nullptr, 0, 0, main_frame.right - main_frame.left, 300,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(dialog, nullptr, 0, 320, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_TRUE(wait_until([&] { return focused_control(dialog) == edt1; }));
    for (BYTE key : {'W', 'O', 'R', 'D'})
        press_key(key);
    auto typed = [&] {
        char text[16] = "";
        GetDlgItemTextA(dialog, edt1, text, sizeof text);
        return std::string(text);
    };
    EXPECT_TRUE(wait_until([&] { return typed() == "word"; })) << typed();

    press_key(VK_RETURN);
    EXPECT_EQ(wait_for_client(viewer.window, [&] { return expected_for(viewer.window, path, 1); }),
              "")
        << "Enter did not find";
    press_key(VK_TAB);
    EXPECT_TRUE(wait_until([&] { return focused_control(dialog) == IDOK; }))
        << "Tab left the focus on control " << focused_control(dialog);
    press_key(VK_ESCAPE);
    EXPECT_TRUE(wait_until([&] { return !IsWindow(dialog); })) << "Esc left the dialog open";
    EXPECT_EQ(end_viewer(viewer, WM_CLOSE, 0), 0u);
}

TEST(Exit, EndsTheProcessWithCodeZero) {
    struct Case {
        const char* name;
        UINT message;
        WPARAM wparam;
    } cases[] = {
        {"exit command", WM_COMMAND, CMD_EXIT},
        {"closing the window", WM_CLOSE, 0},
    };
    std::string directory = test_directory("exit");
    std::string path = put_document(directory + "\\exit.psr", 30);
    for (const Case& c : cases) {
        ViewerProcess viewer = start_viewer(path, directory);
        ASSERT_NE(viewer.window, nullptr) << c.name;
        EXPECT_EQ(wait_for_view(viewer, path), "") << c.name;
        EXPECT_EQ(end_viewer(viewer, c.message, c.wparam), 0u) << c.name;
    }
}

} // namespace
