// The shared table of scroll cases.
#include "support/scroll_cases.h"

#include "support/test_files.h"

#include <sstream>

// Reads the table anew on every call and keeps its rows in file order; a line that is empty or
// holds only spaces, tabs or a carriage return counts as blank.
std::vector<ScrollCase> read_scroll_cases() {
    std::istringstream text(read_file(source_path("tests/page/scroll_cases.txt")));
    std::vector<ScrollCase> cases;
    std::string line;
    while (std::getline(text, line)) {
        size_t start = line.find_first_not_of(" \t\r");
        if (start == std::string::npos || line[start] == '#') continue;
        std::istringstream fields(line);
        ScrollCase c;
        // A row needs all five fields, numbers where numbers belong; otherwise it is dropped
        // silently. Text after the fifth field is ignored.
        if (fields >> c.height >> c.lines >> c.top >> c.move >> c.expected) cases.push_back(c);
    }
    return cases;
}
