// The converter's command line with the files it names: any arguments and any --files-from list
// parsed, planned and, for txt, run job by job in a small tree of documents whose output folder
// holds a link to a folder outside it. Whatever the arguments: the program never aborts, no
// input is written over, nothing is written through the link unless the output is named through
// it, and no temporary file stays.
//
// Input: the list file's bytes (0x01 standing for NUL, so that -0 lists can be made), then the
// arguments, every one ended by NUL. Arguments that could reach out of the tree (an absolute
// path, "..") are not run.
#include "convert/convert_command_line.h"
#include "convert/convert_job.h"
#include "convert/convert_run.h"
#include "fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr size_t MOST_ARGUMENTS = 24;

// The tree the converter runs in, made again for every input: in/ the documents, out/ an output
// folder whose link/ is outside/, so that in/link/e.txt mirrored under out/ would be written
// through it.
const std::map<std::string, std::string> DOCUMENTS = {
    {"in/a.psr", "first\r\n"},
    {"in/B.TXT", "second\r\n"},
    {"in/sub/c.Psr", "th\xffird\r\n"},
    {"in/sub/deeper/d.txt", "fourth\r\n\tend"},
    {"in/link/e.txt", "a walk of in/ mirrors me under out/link, a link\r\n"},
    {"outside/keep", "theirs\n"},
    {"outside/c.txt", "theirs too\n"},
};

// This process's tree, in a folder of its own, with standard input and output made /dev/null once:
// "-" reads nothing and writes nowhere.
const fs::path& scratch_folder() {
    static const fs::path folder = [] {
        int null = open("/dev/null", O_RDWR);
        fuzz_check(null >= 0, "no /dev/null");
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        close(null);
        const char* tmp = std::getenv("TMPDIR");
        return fs::path(tmp && *tmp ? tmp : "/tmp") /
               ("pisarel_fuzz_convert_" + std::to_string(getpid()));
    }();
    return folder;
}

void make_tree(const fs::path& root, const std::string& list) {
    std::error_code code;
    fs::remove_all(root, code);
    for (const auto& document : DOCUMENTS) {
        fs::create_directories((root / document.first).parent_path());
        FILE* file = std::fopen((root / document.first).c_str(), "wb");
        fuzz_check(file != nullptr, "the tree cannot be made");
        std::fwrite(document.second.data(), 1, document.second.size(), file);
        std::fclose(file);
    }
    fs::create_directories(root / "out");
    fs::create_directory_symlink("../outside", root / "out/link");
    FILE* file = std::fopen((root / "list").c_str(), "wb");
    fuzz_check(file != nullptr, "the list cannot be made");
    std::fwrite(list.data(), 1, list.size(), file);
    std::fclose(file);
}

std::string file_bytes(const fs::path& path) {
    std::string bytes;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return "<none>";
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        bytes.append(buffer, got);
    std::fclose(file);
    return bytes;
}

// Whether a path may begin at text[at]: the start of an argument or of a list's name, after
// "=" or after a short option (-o/tmp).
bool starts_path(const std::string& text, size_t at) {
    if (at == 0) return true;
    char before = text[at - 1];
    return before == '=' || before == '\n' || before == '\0' || (at == 2 && text[0] == '-');
}

// Whether text could name a path out of the tree: an absolute one, or one through "..".
bool reaches_out(const std::string& text) {
    if (text.find("..") != std::string::npos) return true;
    for (size_t at = text.find('/'); at != std::string::npos; at = text.find('/', at + 1))
        if (starts_path(text, at)) return true;
    return false;
}

bool names_the_link(const std::string& text) {
    return text.find("link") != std::string::npos || text.find("outside") != std::string::npos;
}

// Whether the user named a path through the link: as the output, or, with none, as an input
// converted beside itself. An output the run makes of an input's path below the output folder
// (a walk's, --base's) is never written through it.
bool output_named_through_the_link(const ConvertRequest& request) {
    if (!request.output.empty()) return names_the_link(request.output);
    for (const std::string& input : request.inputs)
        if (names_the_link(input)) return true;
    return false;
}

// Whether text could name an output whose name begins with a dot.
bool names_hidden(const std::string& text) {
    for (size_t at = text.find('.'); at != std::string::npos; at = text.find('.', at + 1))
        if (starts_path(text, at) || text[at - 1] == '/') return true;
    return false;
}

// Any file or folder under root whose name starts with a dot, links not followed.
bool hidden_file_under(const fs::path& root) {
    std::error_code code;
    for (fs::recursive_directory_iterator it(root, code), end; !code && it != end;
         it.increment(code))
        if (it->path().filename().string()[0] == '.') return true;
    return false;
}

// Runs the command with standard error sent to /dev/null: the converter's messages are what it
// should say, not the fuzzer's.
struct QuietStandardError {
    int saved;
    QuietStandardError() : saved(dup(STDERR_FILENO)) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDERR_FILENO);
        close(null);
    }
    ~QuietStandardError() {
        dup2(saved, STDERR_FILENO);
        close(saved);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    const char* end = bytes + size;
    const char* list_end = static_cast<const char*>(std::memchr(bytes, '\0', size));
    if (!list_end) return 0;
    std::string list(bytes, list_end);
    for (char& c : list)
        if (c == '\x01') c = '\0';
    std::vector<std::string> arguments{"pisarel-convert"};
    for (const char* at = list_end + 1; at < end && arguments.size() <= MOST_ARGUMENTS;) {
        const char* stop = static_cast<const char*>(std::memchr(at, '\0', size_t(end - at)));
        if (!stop) break;
        arguments.emplace_back(at, stop);
        at = stop + 1;
    }
    bool hidden = names_hidden(list);
    for (const std::string& argument : arguments) {
        if (reaches_out(argument)) return 0;
        hidden = hidden || names_hidden(argument);
    }
    if (reaches_out(list)) return 0;

    const fs::path& root = scratch_folder();
    make_tree(root, list);
    const fs::path before = fs::current_path();
    fs::current_path(root);
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(&argument[0]);
    argv.push_back(nullptr);

    ConvertRun run{};
    bool linked = false;
    std::map<std::string, std::string> inputs; // the documents named as inputs, as they were
    {
        QuietStandardError quiet;
        int status = EXIT_CONVERTED;
        bool go = parse_command_line(static_cast<int>(argv.size() - 1), argv.data(), &run.request,
                                     &status);
        fuzz_check(go || status == EXIT_CONVERTED || status == EXIT_USAGE,
                   "the command line ended with another status");
        if (go && plan_run(&run).empty()) {
            linked = output_named_through_the_link(run.request);
            for (const ConvertJob& job : run.jobs)
                if (job.input != "-" && fs::is_regular_file(job.input))
                    inputs[job.input] = file_bytes(job.input);
            // pdf and png are planned only: their pages take long, and the PDF writer is a
            // module beside the program.
            if (std::strcmp(run.request.format->name, "txt") == 0)
                for (const ConvertJob& job : run.jobs)
                    convert_job(run, job);
        }
        end_run(&run);
    }
    for (const auto& input : inputs)
        fuzz_check(file_bytes(input.first) == input.second, "an input was written over");
    if (!linked) {
        std::map<std::string, std::string> outside, expected;
        for (const auto& entry : fs::recursive_directory_iterator(root / "outside"))
            outside["outside/" + entry.path().lexically_relative(root / "outside").string()] =
                file_bytes(entry.path());
        for (const auto& document : DOCUMENTS)
            if (document.first.rfind("outside/", 0) == 0) expected.insert(document);
        fuzz_check(outside == expected,
                   "a file outside the output folder was written through its link");
    }
    if (!hidden) fuzz_check(!hidden_file_under(root), "a temporary file stayed");
    fs::current_path(before);
    std::error_code code;
    fs::remove_all(root, code);
    return 0;
}
