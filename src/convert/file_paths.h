// Paths as the run compares them: a file's identity whatever its name, folders, and absolute,
// lexically normal paths made against the working folder asked for once.
#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>

struct FileId {
    dev_t device;
    ino_t inode;
    bool operator<(const FileId& other) const {
        return device != other.device ? device < other.device : inode < other.inode;
    }
    bool operator==(const FileId& other) const {
        return device == other.device && inode == other.inode;
    }
};

// The identity of what path names, following links; false when there is nothing there.
bool file_id(const std::string& path, FileId* id);

bool is_folder(const std::string& path);

// What makes paths absolute and lexically normal: the working folder, asked for once rather
// than by std::filesystem::absolute for each of a batch's thousands of paths.
struct AbsolutePaths {
    std::filesystem::path cwd;
    bool known;
};

AbsolutePaths absolute_paths();
std::filesystem::path absolute(const AbsolutePaths& paths, const std::string& path);

// Whether path is folder or lies below it (both absolute and normal).
bool is_within(const std::filesystem::path& path, const std::filesystem::path& folder);
