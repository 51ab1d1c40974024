// The archive's walk with opendir and fstatat, and a file's reading through the document's own
// open (regular disk files only, never waiting for a writer).
#include "search_command/index_archive.h"

#include "document/document_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The name needs at least one character before its four-byte ending: "a.txt" passes, ".txt" alone
// does not.
bool document_name(const char* name) {
    size_t length = std::strlen(name);
    if (length < 5) return false;
    const char* end = name + length - 4;
    return end[0] == '.' && (strcasecmp(end + 1, "psr") == 0 || strcasecmp(end + 1, "txt") == 0);
}

// Nanoseconds are kept so that two writes within one second can still give different states.
FileState state_of(const struct stat& status) {
    return FileState{static_cast<uint64_t>(status.st_size),
                     static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 +
                         status.st_mtim.tv_nsec};
}

void walk_folder(const std::string& root, const std::string& relative, ArchiveWalk* walk) {
    std::string folder = relative.empty() ? root : root + "/" + relative;
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        walk->errors.push_back(folder + ": " + std::strerror(errno));
        // For the archive's own folder this is the empty string, which unseen_in_walk takes as
        // covering every path.
        walk->unseen.push_back(relative);
        return;
    }
    // Subfolders are set aside and walked after closedir, so a deep tree does not hold one open
    // descriptor per level.
    std::vector<std::string> folders;
    int descriptor = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        std::string path = relative.empty() ? name : relative + "/" + name;
        struct stat status;
        // The name is looked up from the open folder, and a symbolic link is reported as a link:
        // it is then neither a folder nor a regular file, and falls through both tests below.
        if (fstatat(descriptor, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
            // Gone since the folder was read is gone; anything else is not known.
            if (errno == ENOENT) continue;
            walk->errors.push_back(folder + "/" + name + ": " + std::strerror(errno));
            walk->unseen.push_back(path);
            continue;
        }
        if (S_ISDIR(status.st_mode))
            folders.push_back(path);
        else if (S_ISREG(status.st_mode) && document_name(name))
            walk->files.push_back(ArchiveFile{path, state_of(status)});
    }
    closedir(dir);
    for (const std::string& path : folders)
        walk_folder(root, path, walk);
}

} // namespace

ArchiveWalk walk_archive(const std::string& root) {
    ArchiveWalk walk;
    walk_folder(root, "", &walk);
    // readdir promises no order, and the header promises files in the order of their paths.
    std::sort(walk.files.begin(), walk.files.end(),
              [](const ArchiveFile& a, const ArchiveFile& b) { return a.path < b.path; });
    return walk;
}

bool unseen_in_walk(const ArchiveWalk& walk, const std::string& path) {
    for (const std::string& unseen : walk.unseen) {
        if (unseen.empty()) return true; // the archive's own folder
        // The prefix must end at a path boundary: an unseen "a/b" covers "a/b" and "a/b/c.txt" but
        // not "a/bc.txt".
        if (path.compare(0, unseen.size(), unseen) == 0 &&
            (path.size() == unseen.size() || path[unseen.size()] == '/'))
            return true;
    }
    return false;
}

bool read_archive_file(const std::string& path, std::string* bytes, FileState* state,
                       std::string* error) {
    DocumentFile file;
    // Cleared first, so that a file refused without a system error can be told from a failed call
    // and gets its own message.
    errno = 0;
    if (!open_document_file(&file, path.c_str())) {
        *error = errno ? std::strerror(errno) : "not a regular file";
        return false;
    }
    struct stat status;
    // Asked of the open descriptor, not the path, so the state belongs to the file being read even
    // if the name is given to another meanwhile.
    if (fstat(file.descriptor, &status) != 0) {
        *error = std::strerror(errno);
        close_document_file(&file);
        return false;
    }
    *state = state_of(status);
    bytes->resize(static_cast<size_t>(status.st_size));
    size_t got = 0;
    // A file that grows while it is read is read to the size it had; one that shrinks, to its
    // new end.
    while (got < bytes->size()) {
        // A read of 0 bytes ends the loop both at the file's end and on failure; only errno,
        // cleared before each read, tells them apart afterwards.
        errno = 0;
        size_t n = read_document_file(&file, &(*bytes)[got], bytes->size() - got);
        if (n == 0) break;
        got += n;
    }
    // Saved before the close, which may change errno.
    int read_error = errno;
    close_document_file(&file);
    if (read_error) {
        *error = std::strerror(read_error);
        return false;
    }
    // Cuts off the unread tail when the file shrank; state keeps the size seen at the opening.
    bytes->resize(got);
    return true;
}
