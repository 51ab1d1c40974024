// The open document: a singly linked list of NUL-terminated byte lines, and its loader.
#pragma once

#include <cstddef>
#include <cstdint>

struct LineNode {
    char* text;     // the line's bytes, NUL-terminated, without its line feed
    LineNode* next; // null for the last line
};

// Null head: the empty document.
struct LineList {
    LineNode* head;
};

// How a load ended. Every outcome but LOAD_NOT_OPENED keeps the lines read up to its end.
enum LoadResult {
    LOAD_COMPLETE,      // the whole file was read (a read error ends it like its end)
    LOAD_NOT_OPENED,    // the file did not open: the list stays empty
    LOAD_STOPPED,       // the progress callback asked to stop
    LOAD_OUT_OF_MEMORY, // storage for the next line could not be had
};

// Called after each read of the file (one read per LOAD_READ_SIZE bytes) with the bytes read so
// far and the file's size when it was opened (a file that grows meanwhile is read to its new
// end, so bytes_read may pass it); returning false stops the load.
typedef bool (*LoadProgress)(void* context, uint64_t bytes_read, uint64_t file_size);

// What the loader reads at a time.
constexpr size_t LOAD_READ_SIZE = size_t(1) << 18;

// Fills an empty list with the lines of the file at path. A name that does not open as a
// regular disk file (missing, a directory, a device, a pipe, a FIFO, a console) leaves the list
// empty; a read error, exhausted memory or a stop asked for by progress (which may be null) ends
// the loading with the lines read so far.
LoadResult load_document(LineList* list, const char* path, LoadProgress progress = nullptr,
                         void* progress_context = nullptr);

// The same loading from the size bytes at bytes, handed over in reads of read_size bytes (1 to
// LOAD_READ_SIZE; 0 means LOAD_READ_SIZE), so tests and the fuzz target can place the reads'
// boundaries anywhere. Its progress calls pass size as the file's size.
LoadResult load_document_bytes(LineList* list, const char* bytes, size_t size, size_t read_size,
                               LoadProgress progress = nullptr, void* progress_context = nullptr);

// The same loading fed by its caller, for a front end that cannot read while the loader waits
// (a browser reads a file only asynchronously): load_feed_room says where the next read goes
// and how much it may bring (up to LOAD_READ_SIZE), or null once the load wants no more (the
// text ended, or memory ran out); load_feed_took says how much was written there, 0 at the end
// of the file. size is the file's size, which only guides how the storage is taken.
// finish_load_feed ends the load, stopped or not, and releases the feed; start_load_feed gives
// null when memory for the feed cannot be had.
struct LoadFeed;
LoadFeed* start_load_feed(LineList* list, uint64_t size);
char* load_feed_room(LoadFeed* feed, size_t* room);
void load_feed_took(LoadFeed* feed, size_t got);
LoadResult finish_load_feed(LoadFeed* feed, bool stopped);

int32_t count_lines(const LineList* list);

// Releases every node and its text, advancing the head, so the head is null at the end.
void free_lines(LineList* list);

// Releases the lines before the block that holds keep, a block at a time, so that the first
// line of that block becomes the head. For a reader done with the beginning of a document whose
// rest is still loading (the converter writing its text): the loader never goes back to a block
// before the one that holds its last line. keep must be a line of list.
void release_lines_before(LineList* list, const LineNode* keep);

// Up to this many released storage blocks are kept for the loader's next ones rather than given
// back to the system: a block that is already there and written costs no system call, no fault
// and no clearing. 0, the default, gives every block back at once (and those kept now). Returns
// the number kept before.
int32_t keep_released_blocks(int32_t blocks);

// The node of line index, or null when the list is shorter.
LineNode* line_at(const LineList* list, int32_t index);

// The index of the first line at or after first whose bytes contain the m bytes of needle
// (m > 0, no NUL among them), or -1. Gives exactly what a byte-by-byte comparison at every
// offset of every such line would give.
int32_t find_line(const LineList* list, int32_t first, const char* needle, size_t m);
