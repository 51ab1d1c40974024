// The command-line tail and the start-up name.
#include "viewer/command_line.h"

#include <cstdlib>
#include <cstring>

// Gets the start-up document name in two steps: command_line_tail returns a pointer into the
// caller's string past the program name, and make_startup_name copies that tail to the heap
// without its quotes.
const char* command_line_tail(const char* command_line) {
    const char* p = command_line;
    if (*p == '"') {
        const char* close = std::strchr(p + 1, '"');
        if (!close) return command_line;
        p = close + 1;
    } else {
        while (*p && *p != ' ')
            ++p;
    }
    while (*p == ' ')
        ++p;
    return p;
}

char* make_startup_name(const char* tail) {
    size_t length = std::strlen(tail);
    if (length == 0) return nullptr;
    const char* start = tail;
    if (length >= 2 && tail[0] == '"' && tail[length - 1] == '"') {
        ++start;
        // Both quotes go: a 9-character "a b.txt" leaves 7 characters.
        length -= 2;
    } else if (length == 1 && tail[0] == '"') {
        return nullptr;
    }
    // An empty pair of quotes ends here with length 0; the longest name accepted is 259 characters
    // plus the terminator.
    if (length == 0 || length >= FILE_NAME_SIZE) return nullptr;
    char* name = static_cast<char*>(std::malloc(length + 1));
    if (!name) return nullptr;
    std::memcpy(name, start, length);
    name[length] = '\0';
    return name;
}
