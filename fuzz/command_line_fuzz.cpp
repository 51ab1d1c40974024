// The command line's tail and the start-up name on any command line, against the rules written
// out plainly: the program's name (quoted to its closing quote, else to the first space) and
// the spaces after it are skipped; one pair of enclosing quotes comes off the name; no name is
// given for an empty remainder, a lone quote or a name that would not fit the file-name buffer.
#include "fuzz_support.h"
#include "viewer/command_line.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

size_t model_tail(const std::string& line) {
    size_t p = 0;
    if (!line.empty() && line[0] == '"') {
        p = line.find('"', 1);
        if (p == std::string::npos) return 0;
        ++p;
    } else {
        p = line.find(' ');
        if (p == std::string::npos) return line.size();
    }
    while (p < line.size() && line[p] == ' ')
        ++p;
    return p;
}

std::optional<std::string> model_name(const std::string& tail) {
    std::string name = tail;
    if (tail == "\"") return std::nullopt;
    if (tail.size() >= 2 && tail.front() == '"' && tail.back() == '"')
        name = tail.substr(1, tail.size() - 2);
    if (name.empty() || name.size() >= FILE_NAME_SIZE) return std::nullopt;
    return name;
}

std::optional<std::string> startup_name(const std::string& text) {
    char* name = make_startup_name(text.c_str());
    if (!name) return std::nullopt;
    std::string result = name;
    std::free(name);
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A command line is a C string: exactly its bytes up to the first NUL, in a block of that
    // size, so a read past its end is caught.
    const size_t length = strnlen(reinterpret_cast<const char*>(data), size);
    char* line = static_cast<char*>(std::malloc(length + 1));
    std::memcpy(line, data, length);
    line[length] = '\0';
    const std::string text(line);

    const char* tail = command_line_tail(line);
    fuzz_check(tail >= line && tail <= line + length, "the tail lies outside the command line");
    fuzz_check(static_cast<size_t>(tail - line) == model_tail(text), "wrong tail");
    fuzz_check(startup_name(tail) == model_name(tail), "wrong start-up name");
    // Any string at all, not only a tail, as the name.
    fuzz_check(startup_name(text) == model_name(text), "wrong start-up name for the whole line");
    std::free(line);
    return 0;
}
