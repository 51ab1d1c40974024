// The scan's inputs.
#include "search_command/scan_inputs.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <strings.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Gathers the paths a scan will read, from a list file and from the file system. read_path_list
// appends the list's names to the request's paths, and find_scan_files then turns the paths into
// ScanFile entries, passing folders to walk_folder. Failures on single paths become entries with
// an error text and do not stop the gathering, while a list that cannot be read fails as a whole.
bool is_document_name(const std::string& name) {
    size_t dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    const char* extension = name.c_str() + dot;
    return strcasecmp(extension, ".psr") == 0 || strcasecmp(extension, ".txt") == 0;
}

// Adds the documents below folder to files, sorted by path: named from the folder on, or with
// bare_names from below it (the working folder's).
void walk_folder(const std::string& folder, bool bare_names, std::vector<ScanFile>* files) {
    std::vector<ScanFile> found;
    // A stack of folders still to read, in place of recursion. The order of visits does not
    // matter, as the result is sorted at the end.
    std::vector<fs::path> pending{fs::path(folder)};
    while (!pending.empty()) {
        fs::path current = pending.back();
        pending.pop_back();
        std::error_code code;
        // With an error code the iterator does not throw. A folder that cannot be opened skips the
        // loop and is reported below it; an error part way keeps the files found so far.
        fs::directory_iterator entries(current, code), end;
        for (; !code && entries != end; entries.increment(code)) {
            const fs::directory_entry& entry = *entries;
            // Kept apart from code, so that one entry whose type cannot be read does not end the
            // folder's loop.
            std::error_code type_code;
            bool symlink = entry.is_symlink(type_code);
            // is_directory follows links, hence the separate symlink test. Not entering linked
            // folders keeps a link to a parent from looping the walk; links to files are still
            // taken.
            if (entry.is_directory(type_code)) {
                if (!symlink) pending.push_back(entry.path());
                continue;
            }
            if (!is_document_name(entry.path().filename().string())) continue;
            fs::path path = bare_names ? entry.path().lexically_relative(folder) : entry.path();
            found.push_back(ScanFile{path.string(), ""});
        }
        if (code) {
            fs::path shown = bare_names ? current.lexically_relative(folder) : current;
            found.push_back(ScanFile{shown.string(), code.message()});
        }
    }
    // Only this folder's finds are sorted, so the order of the paths given is kept. Failed folders
    // sort in among the files.
    std::sort(found.begin(), found.end(),
              [](const ScanFile& a, const ScanFile& b) { return a.path < b.path; });
    files->insert(files->end(), found.begin(), found.end());
}

} // namespace

std::string read_path_list(ScanRequest* request) {
    if (request->files_from.empty()) return "";
    bool from_stdin = request->files_from == "-";
    FILE* list = from_stdin ? stdin : std::fopen(request->files_from.c_str(), "rb");
    if (!list) return "--files-from " + request->files_from + ": " + std::strerror(errno);
    std::string text;
    char buffer[65536];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, list)) > 0;)
        text.append(buffer, got);
    // errno is saved here because fclose may change it.
    int failure = std::ferror(list) ? errno : 0;
    if (!from_stdin) std::fclose(list);
    if (failure) return "--files-from " + request->files_from + ": " + std::strerror(failure);
    const char separator = request->null_names ? '\0' : '\n';
    for (size_t from = 0; from < text.size();) {
        size_t stop = text.find(separator, from);
        // The last name needs no separator: in "a\nb" the search from 2 finds none, stop becomes
        // 3, and from becomes 4, which ends the loop.
        if (stop == std::string::npos) stop = text.size();
        std::string name = text.substr(from, stop - from);
        // A list written on DOS ends its lines with CR LF; an empty entry names nothing.
        if (!request->null_names && !name.empty() && name.back() == '\r') name.pop_back();
        if (!name.empty()) request->paths.push_back(name);
        from = stop + 1;
    }
    return "";
}

std::vector<ScanFile> find_scan_files(const std::vector<std::string>& paths) {
    std::vector<ScanFile> files;
    if (paths.empty()) {
        walk_folder(".", true, &files);
        return files;
    }
    for (const std::string& path : paths) {
        struct stat info;
        // stat follows links, so a linked folder is walked when it is named itself.
        if (stat(path.c_str(), &info) != 0)
            files.push_back(ScanFile{path, std::strerror(errno)});
        else if (S_ISDIR(info.st_mode))
            walk_folder(path, false, &files);
        else
            files.push_back(ScanFile{path, ""});
    }
    return files;
}
