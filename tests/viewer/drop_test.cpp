// Files dropped onto the real main window, in this process: a real drop handle (a DROPFILES
// block in global memory, as a file manager makes it) posted as WM_DROPFILES.
#include "window_harness.h"

#include "support/test_files.h"

#include <gtest/gtest.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A drop of names, ANSI (code page 1251) or UTF-16 as file managers send them.
HDROP make_drop(const std::vector<std::string>& names, bool wide) {
    std::vector<wchar_t> wide_names;
    std::string ansi_names;
    for (const std::string& name : names) {
        ansi_names += name + '\0';
        std::vector<wchar_t> converted(name.size() + 1);
        int length = MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, converted.data(),
                                         static_cast<int>(converted.size()));
        wide_names.insert(wide_names.end(), converted.begin(), converted.begin() + length);
    }
    ansi_names += '\0';
    wide_names.push_back(L'\0');
    size_t list_size = wide ? wide_names.size() * sizeof(wchar_t) : ansi_names.size();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + list_size);
    auto* files = static_cast<DROPFILES*>(GlobalLock(memory));
    files->pFiles = sizeof(DROPFILES);
    files->pt = POINT{40, 40};
    files->fNC = FALSE;
    files->fWide = wide;
    std::memcpy(reinterpret_cast<char*>(files) + sizeof(DROPFILES),
                wide ? static_cast<const void*>(wide_names.data()) : ansi_names.data(), list_size);
    GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}

// A folder in the temporary directory; returns its path.
std::string make_folder(const std::string& name) {
    std::string path = temp_path(name);
    CreateDirectoryA(path.c_str(), nullptr);
    return path;
}

// A path of exactly length bytes: the prefix, a folder of 'd's, then a name of 'f's.
std::string path_of_length(const std::string& prefix, size_t length) {
    std::string folder = prefix + std::string(120, 'd');
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder + "\\" + std::string(length - folder.size() - 1, 'f');
}

TEST(DropTarget, TheWindowAcceptsDroppedFiles) {
    HWND window = open_main_window();
    EXPECT_NE(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);
    EXPECT_TRUE(close_main_window(window));
}

TEST(Drop, OpensTheFirstFileLikeTheOpenDialog) {
    std::string current = write_document("drop_current.psr", 30);
    std::string first = write_document("drop_first.psr", 12);
    std::string second = write_document("drop_second.psr", 20);
    std::string folder = make_folder("drop_folder");
    std::string missing = temp_path("drop_missing.psr");
    // Документ.psr, in code page 1251.
    std::string russian = write_document("\xC4\xEE\xEA\xF3\xEC\xE5\xED\xF2.psr", 7);
    // Names of 259 and 260 bytes; the longer one cut to 259 bytes would be the shorter one.
    std::string longest = path_of_length(temp_path("drop_long_"), FILE_NAME_SIZE - 1);
    write_temp_file(longest.substr(temp_path("").size()), std::string(9, 'x') + "\r\n");
    std::string too_long = longest + "f";
    write_temp_file(too_long.substr(temp_path("").size()), std::string(5, 'y') + "\r\n");
    ASSERT_EQ(longest.size(), FILE_NAME_SIZE - 1);
    ASSERT_NE(GetFileAttributesA(too_long.c_str()), INVALID_FILE_ATTRIBUTES);

    struct Case {
        const char* name;
        std::vector<std::string> dropped;
        bool wide;
        std::string opened; // "" when the current document stays
        int lines;
    } cases[] = {
        {"one file", {first}, false, first, 12},
        {"one file, UTF-16 names", {first}, true, first, 12},
        {"several files: the first", {second, first}, false, second, 20},
        {"a Russian name, UTF-16", {russian}, true, russian, 7},
        {"a folder first: the file after it", {folder, first}, true, first, 12},
        {"a folder alone is ignored", {folder}, false, "", 30},
        {"a missing file is ignored", {missing}, false, "", 30},
        {"a name of 259 bytes opens", {longest}, false, longest, 1},
        {"a name of 260 bytes is refused", {too_long}, false, "", 30},
        {"a refused name, then a file", {too_long, first}, true, first, 12},
        {"nothing dropped", {}, false, "", 30},
    };
    for (const Case& c : cases) {
        write_document("drop_current.psr", 30);
        HWND window = open_main_window(current.c_str());
        set_client_size(window, 640, 400);
        SetScrollPos(window, SB_VERT, 5, TRUE);
        // Changed on disk: a drop that reloaded the current document would show 3 lines.
        write_document("drop_current.psr", 3);

        HDROP drop = make_drop(c.dropped, c.wide);
        PostMessageA(window, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
        run_queued_messages(window);
        EXPECT_STREQ(viewer_state().file_name,
                     c.opened.empty() ? current.c_str() : c.opened.c_str())
            << c.name;
        EXPECT_EQ(count_lines(&viewer_state().document), c.lines) << c.name;
        // As from the open dialog: the position kept, clamped into the new range.
        int position = c.lines < 5 ? c.lines : 5;
        EXPECT_EQ(scroll_position(window), position) << c.name;
        EXPECT_EQ(first_difference(read_client(window), expected_client(window, position)), "")
            << c.name;
        // The drop handle is released by the window.
        EXPECT_EQ(GlobalFlags(drop), static_cast<UINT>(GMEM_INVALID_HANDLE)) << c.name;
        EXPECT_TRUE(close_main_window(window));
    }
}

} // namespace
