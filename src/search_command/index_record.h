// What the index keeps of each file, read by the index's next run and by its queries: a Xapian
// document per file with its terms, an identifying term, the file's size and time in a value,
// and in its data the file's path and where each of its lines starts among its terms.
#pragma once

#include <xapian.h>

#include <cstdint>
#include <string>
#include <vector>

// The boolean term that names a file: this prefix and its path in the archive.
constexpr const char* FILE_TERM_PREFIX = "Q";
// The value slot of the file's size and modification time when it was indexed.
constexpr Xapian::valueno FILE_STATE_SLOT = 0;
// The database's metadata: the folder the paths are relative to, and the record's layout.
constexpr const char* ARCHIVE_KEY = "pisarel-search.archive";
constexpr const char* LAYOUT_KEY = "pisarel-search.layout";
constexpr const char* LAYOUT = "1";

// A file as the index saw it; a file whose size or time differs is read again.
struct FileState {
    uint64_t size;
    int64_t mtime_ns;
};

// A line with words in it: the line's number in the file (from 1), its index among the
// viewer's lines, and the position of its first term.
struct LineStart {
    int64_t number;
    int32_t view_line;
    uint32_t first_position;
};

struct FileRecord {
    std::string path; // relative to the archive
    FileState state;
    std::vector<LineStart> lines; // in order of position
};

// The term that names the file at path. Xapian's terms are at most 245 bytes: a longer path is
// cut and a hash of the whole of it added, which keeps it as unique as a path.
std::string file_term(const std::string& path);

std::string encode_file_state(FileState state);
bool decode_file_state(const std::string& value, FileState* state);

std::string encode_file_record(const FileRecord& record);
bool decode_file_record(const std::string& data, FileRecord* record);

// The line of lines that holds position: the last one starting at or before it; null for none.
const LineStart* line_of_position(const std::vector<LineStart>& lines, uint32_t position);
