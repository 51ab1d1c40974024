// The converter's output files, the one place that makes outputs appear whole: written as
// files without a name (or, where the system has no such files, under a temporary name) beside
// the final one, or spooled, many parts into one such file; and given the final names only when
// the whole conversion succeeded, never over an existing file unless forced. A failed
// conversion so leaves nothing behind and touches nothing that was there; an interrupted one,
// stopped with Ctrl+C or SIGTERM, leaves no temporary file either (killed with SIGKILL, only a
// file under a temporary name stays).
#pragma once

#include "convert/convert_format.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <cstdio>
#include <string>
#include <vector>

struct TemporaryRecord;

struct OutputPart {
    std::string final_path;
    std::string temporary; // empty for standard output and for a file without a name
    FILE* file;
    bool unnamed;                      // named only when committed; gone if closed before
    TemporaryRecord* record = nullptr; // the temporary's name, removed on SIGINT and SIGTERM
};

// Where a spooled part's bytes are in the spool.
struct SpooledPart {
    uint64_t offset;
    uint64_t size;
};

// The bytes of the outputs' files 0 ... N - 1 (a PNG's pages), put into one file without a name
// beside them in any order and from any thread, and made into the files and named one after the
// other only when the outputs finish: so they appear all or none, and a conversion holds two
// descriptors whatever their number.
struct OutputSpool {
    int descriptor;
    std::atomic<uint64_t> end; // where the next part goes
    std::vector<SpooledPart> parts;
};

struct OutputFiles {
    std::string output; // the file, "-" for standard output, or the name pages are numbered in
    bool file_per_page;
    std::vector<OutputPart> parts;      // opened one by one, each written as it is opened
    std::unique_ptr<OutputSpool> spool; // or the parts spooled, null for none
    // The output folder the files' folders are made under, none of them through a symbolic
    // link (make_output_folders); "" when the output's path is the user's own.
    std::string root = "";
};

// name-0001.png for page index 0 of the output name.png.
std::string page_path(const std::string& output, int32_t index);

// The path of the output's file number index.
std::string output_path(const OutputFiles& outputs, int32_t index);

// A spool for the outputs' files 0 ... count - 1, its folder made; null with the reason in
// *error. A PNG's pages are written into it by spool_page (convert/png/page_files.h).
OutputSpool* open_spool(OutputFiles* outputs, int32_t count, std::string* error);

// Closes every file; on success every output file takes its final name, over an existing file
// only when forced (all or none: a name that cannot be given takes back those given before it,
// and puts back what a forced one replaced), which fails when one cannot; otherwise all of them
// are removed.
Failure finish_outputs(OutputFiles* outputs, bool succeeded, bool force);

// A file without a name in folder (O_TMPFILE), open for writing, or -1 where the system or the
// file system has none.
int open_unnamed(const std::string& folder);
// The path that linkat (AT_SYMLINK_FOLLOW) gives a name to the unnamed file open on descriptor.
std::string unnamed_link_source(int descriptor);

// Makes folder and the folders above it where they are missing; false with the reason in
// *error.
bool make_folders(const std::string& folder, std::string* error);

// The same for folder below the output folder root, whose folders on the way are each opened
// without following a link and made where missing: an output is never written through a
// symbolic link below the output folder (out/sub -> ../elsewhere), and the link is named in
// *error. root "" is make_folders.
bool make_output_folders(const std::string& root, const std::string& folder, std::string* error);

// The first folder on the way from root down to folder that is a symbolic link, or "" (none,
// or folder is not below root); and the message that refuses an output through it.
std::string linked_folder(const std::string& root, const std::string& folder);
std::string linked_folder_message(const std::string& link);

// Whether something, a dangling link included, is at path.
bool path_taken(const std::string& path);

// Whether what is at path may be replaced by an output: nothing or a regular file, never a
// device, a folder, a FIFO or a symbolic link (/dev/stdout); false with the reason in *error.
bool replaceable(const std::string& path, std::string* error);

// The message for an output that is there and may not be written over.
std::string exists_message(const std::string& path);
