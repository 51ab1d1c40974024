// Paths compared by identity and by their absolute, normal form.
#include "convert/file_paths.h"

#include <iterator>
#include <sys/stat.h>

namespace fs = std::filesystem;

bool file_id(const std::string& path, FileId* id) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return false;
    *id = FileId{info.st_dev, info.st_ino};
    return true;
}

bool is_folder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

AbsolutePaths absolute_paths() {
    std::error_code code;
    AbsolutePaths paths{fs::current_path(code), false};
    paths.known = !code;
    return paths;
}

fs::path absolute(const AbsolutePaths& paths, const std::string& path) {
    fs::path p(path);
    return (p.is_absolute() || !paths.known ? p : paths.cwd / p).lexically_normal();
}

bool is_within(const fs::path& path, const fs::path& folder) {
    auto p = path.begin(), f = folder.begin();
    for (; f != folder.end(); ++f, ++p) {
        if (f->empty() && std::next(f) == folder.end()) break; // a trailing separator
        if (p == path.end() || *p != *f) return false;
    }
    return true;
}
