// The open document: a singly linked list of NUL-terminated byte lines, and the storage it is
// kept in. Its loader, fed load and find have headers of their own (document_loader.h,
// load_feed.h, line_find.h).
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
