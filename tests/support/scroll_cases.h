// The table of the view's moves (tests/page/scroll_cases.txt) that the view model's tests,
// the Windows program's and the browser's all take, so that every front end moves alike.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ScrollCase {
    int32_t height;   // the view's, in pixels
    int32_t lines;    // the document's line count
    int32_t top;      // before the move
    std::string move; // line_up, line_down, page_up, page_down, top, bottom, wheel_up, wheel_down
    int32_t expected; // the top line after it
};

// The cases of the table in the source tree; none when it cannot be read.
std::vector<ScrollCase> read_scroll_cases();
